#pragma once
// The tag that names the I/O manager thread in the proxy templates: CProxyThread<CIOManagerProxy>
// is the I/O manager's module, CProxyThreadedSubscriber<CIOManagerProxy> the base of everything
// that runs on its thread (device handlers, J1939 stacks, the inner managers).

struct CIOManagerProxy {};
