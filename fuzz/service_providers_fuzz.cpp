// The modem wizard's service provider list, ServiceProviders.xml from the storage card: any bytes
// parse into a document (or not at all) without fault, and every location, provider and plan the
// wizard would offer reads with its defaults.

#include <cstdlib>
#include <string>

#include "Kelvor/sync/ModemWizard.h"
#include "fuzz/FuzzSupport.h"

void QuenrixFuzzSeeds(fuzz::CSeedWriter& seeds) {
  seeds.Add("providers",
            "<providers><location name=\"Oakland\"><provider name=\"Northwave\">"
            "<plan name=\"Site Data\" dialstring=\"*99#\" apn=\"data.northwave\" username=\"crew\" "
            "password=\"hex:0a0b0c\"/><plan apn=\"second\"/></provider><Provider name=\"x\"/></location></providers>");
  seeds.Add("empty root", "<a/>");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tinyxml2::XMLDocument document;
  if (!modem::ParseServiceProviders(std::string(reinterpret_cast<const char*>(data), size), document)) return 0;
  for (const tinyxml2::XMLElement* location : modem::NamedChildren(document.RootElement(), "location"))
    for (const tinyxml2::XMLElement* provider : modem::NamedChildren(location, "provider")) {
      if (!provider->Attribute("name")) std::abort();
      for (const tinyxml2::XMLElement* plan : modem::NamedChildren(provider, "plan"))
        if (modem::ReadPlan(plan).m_strName != plan->Attribute("name")) std::abort();
      // The plan stored when the plan page is skipped: the first, named or not, with defaults.
      const tinyxml2::XMLElement* first = provider->FirstChildElement("plan");
      const modem::SPlan fields = modem::ReadPlan(first);
      if (first && !first->Attribute("dialstring") && fields.m_strDialString != "*99*1#") std::abort();
    }
  return 0;
}
