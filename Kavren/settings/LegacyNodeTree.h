#pragma once
// The settings node tree of earlier releases: a tree of typed nodes that their settings files held
// as nested elements (attributes "type", "name", "value", optional "dynamic"). It is read only to
// carry those values into the store keys when such a file is loaded; nothing uses nodes as
// settings at run time.
//
// A node and its clones share one value and one lock, so a change through one is seen by all.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>

#include "SharedLib/numeric/Coord.h"

namespace tinyxml2 {
class XMLElement;
}

namespace kavren {

// Type indexes of the node kinds.
enum ENodeType : int32_t {
  eNodeGroup = 1,
  eNodeFlag = 2,
  eNodeByte = 3,
  eNodeInt32 = 4,
  eNodeUInt32 = 5,
  eNodeUInt16 = 6,
  eNodeDouble = 7,
  eNodeText = 8,
  eNodeCoord = 9,
};

struct CNoData {};

class CNodeBase {
 public:
  CNodeBase(int32_t type, std::u16string name);
  virtual ~CNodeBase() = default;
  virtual bool FromString(const std::u16string& text);
  virtual std::u16string ToString() const;
  virtual bool CopyFrom(const CNodeBase& other);
  virtual bool HasLimits() const { return false; }
  virtual std::unique_ptr<CNodeBase> Clone() const = 0;
  virtual bool IsValid() const { return true; }

  int32_t GetType() const { return m_nType; }
  const std::u16string& GetName() const { return m_strName; }
  bool IsDynamic() const { return m_bDynamic; }
  void SetDynamic(bool dynamic) { m_bDynamic = dynamic; }
  std::recursive_mutex& Lock() const { return *m_pLock; }

 protected:
  CNodeBase(const CNodeBase&) = default;

 private:
  int32_t m_nType;
  std::u16string m_strName;
  std::shared_ptr<std::recursive_mutex> m_pLock;
  bool m_bDynamic = false;
};

template <class T, int N>
class CNode : public CNodeBase {
 public:
  explicit CNode(std::u16string name, T value = T{})
      : CNodeBase(N, std::move(name)), m_pValue(std::make_shared<T>(std::move(value))) {}

  std::unique_ptr<CNodeBase> Clone() const override { return std::unique_ptr<CNodeBase>(new CNode(*this)); }
  bool IsValid() const override {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    return Validate(*m_pValue);
  }
  virtual bool Validate(const T&) const { return true; }

  // Refuses a value Validate refuses; logs the change unless quiet.
  bool SetValue(const T& value, bool quiet);
  T GetValue() const {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    return *m_pValue;
  }
  bool CopyFrom(const CNodeBase& other) override;

 protected:
  CNode(const CNode&) = default;
  // Reading from text stores what it read; the limits are for the settings it is copied into.
  void StoreValue(const T& value) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    *m_pValue = value;
  }

 private:
  std::shared_ptr<T> m_pValue;
};

template <class T>
struct CDefaultMinMax {
  T m_default{};
  T m_min{};
  T m_max{};
};

template <class T, int N>
class CNodeWithMinMaxDefault : public CNode<T, N>, public CDefaultMinMax<T> {
 public:
  CNodeWithMinMaxDefault(std::u16string name, T defaultValue, T min, T max)
      : CNode<T, N>(std::move(name), T{}), CDefaultMinMax<T>{defaultValue, min, max} {}

  std::unique_ptr<CNodeBase> Clone() const override {
    return std::unique_ptr<CNodeBase>(new CNodeWithMinMaxDefault(*this));
  }
  bool HasLimits() const override { return true; }
  bool Validate(const T& value) const override { return this->m_min <= value && value <= this->m_max; }
  bool FromString(const std::u16string& text) override;
  std::u16string ToString() const override;

 protected:
  CNodeWithMinMaxDefault(const CNodeWithMinMaxDefault&) = default;
};

struct CDefaultMinMaxNull {
  double m_default = 0;
  double m_min = 0;
  double m_max = 0;
  double m_null = 0;
};

class CNodeWithMinMaxNullDefault : public CNode<double, eNodeDouble>, public CDefaultMinMaxNull {
 public:
  CNodeWithMinMaxNullDefault(std::u16string name, double defaultValue, double min, double max, double null)
      : CNode<double, eNodeDouble>(std::move(name), 0), CDefaultMinMaxNull{defaultValue, min, max, null} {}

  std::unique_ptr<CNodeBase> Clone() const override {
    return std::unique_ptr<CNodeBase>(new CNodeWithMinMaxNullDefault(*this));
  }
  bool HasLimits() const override { return true; }
  bool Validate(const double& value) const override { return (m_min <= value && value <= m_max) || value == m_null; }
  bool FromString(const std::u16string& text) override;
  std::u16string ToString() const override;

 protected:
  CNodeWithMinMaxNullDefault(const CNodeWithMinMaxNullDefault&) = default;
};

class CGroupNode : public CNode<CNoData, eNodeGroup> {
 public:
  explicit CGroupNode(std::u16string name) : CNode<CNoData, eNodeGroup>(std::move(name)) {}
  std::unique_ptr<CNodeBase> Clone() const override { return std::unique_ptr<CNodeBase>(new CGroupNode(*this)); }
  bool FromString(const std::u16string& text) override { return text == u"none"; }
  std::u16string ToString() const override { return u"none"; }
  bool CopyFrom(const CNodeBase& other) override { return other.GetType() == eNodeGroup; }

 protected:
  CGroupNode(const CGroupNode&) = default;
};

class CTextNode : public CNode<std::u16string, eNodeText> {
 public:
  explicit CTextNode(std::u16string name) : CNode<std::u16string, eNodeText>(std::move(name)) {}
  std::unique_ptr<CNodeBase> Clone() const override { return std::unique_ptr<CNodeBase>(new CTextNode(*this)); }
  bool FromString(const std::u16string& text) override { return SetValue(text, true); }
  std::u16string ToString() const override { return GetValue(); }

 protected:
  CTextNode(const CTextNode&) = default;
};

class CCoordNode : public CNode<C3DCoord, eNodeCoord> {
 public:
  explicit CCoordNode(std::u16string name) : CNode<C3DCoord, eNodeCoord>(std::move(name), C3DCoord{0, 0, 0}) {}
  std::unique_ptr<CNodeBase> Clone() const override { return std::unique_ptr<CNodeBase>(new CCoordNode(*this)); }
  bool FromString(const std::u16string& text) override;
  std::u16string ToString() const override;

 protected:
  CCoordNode(const CCoordNode&) = default;
};

using CFlagNode = CNodeWithMinMaxDefault<bool, eNodeFlag>;
using CByteNode = CNodeWithMinMaxDefault<unsigned char, eNodeByte>;
using CInt32Node = CNodeWithMinMaxDefault<int32_t, eNodeInt32>;
using CUInt32Node = CNodeWithMinMaxDefault<uint32_t, eNodeUInt32>;
using CUInt16Node = CNodeWithMinMaxDefault<uint16_t, eNodeUInt16>;

// The node of a type index with the reader's initial value and limits; none outside 1 to 9.
std::unique_ptr<CNodeBase> CreateNode(int type, const std::u16string& name);

// One level of the tree: its node, its parent and its children ordered by name (16-bit units,
// ordinal). Copying a tree clones every node.
class CSettingsTree {
 public:
  CSettingsTree();
  CSettingsTree(const CSettingsTree& other);
  CSettingsTree& operator=(const CSettingsTree&) = delete;

  const CNodeBase& GetNode() const { return *m_pNode; }
  void SetNode(const CNodeBase& node) { m_pNode = node.Clone(); }
  const CSettingsTree* GetParent() const { return m_pParent; }
  const std::map<std::u16string, std::unique_ptr<CSettingsTree>>& GetChildren() const { return m_children; }
  // False (and the level dropped) when a child of that name is there already.
  bool InsertChild(std::unique_ptr<CSettingsTree> child);

 private:
  std::unique_ptr<CNodeBase> m_pNode;
  CSettingsTree* m_pParent = nullptr;
  std::map<std::u16string, std::unique_ptr<CSettingsTree>> m_children;
};

// Nesting deeper than this is refused (no file of the earlier releases nests so deep).
constexpr int kMaxLegacyTreeDepth = 64;

// One element as a node; none for a bad type, or a value its kind cannot read.
std::unique_ptr<CNodeBase> ReadLegacyNode(const tinyxml2::XMLElement& element);
// The element and everything below it into the level; false when an element fails (what was read
// before stays) or the nesting is too deep.
bool ReadLegacyTree(const tinyxml2::XMLElement& element, CSettingsTree* level);
// The level whose dotted full name is the path; a group is searched only when the path goes on
// with "." after the group's full name, so that a group whose name merely begins the path ("Com"
// before "Common") cannot hide the node and drop its values from the upgrade.
const CSettingsTree* FindLegacyNode(const CSettingsTree& tree, const std::string& path);

// The low byte of each unit.
std::string NarrowName(const std::u16string& text);

}  // namespace kavren
