#pragma once
// CBucketSelection: what the bucket selection dialog does with the stored buckets. It lists
// them sorted, selects one by name, makes the chosen bucket current, runs the bucket wizard to
// modify or create a bucket, and deletes a bucket. A deletion and a selection take effect in the
// store at once; the current bucket's change is announced (configuration change 33).

#include <functional>
#include <string>
#include <vector>

class CBucketSelection {
 public:
  // Runs the bucket wizard for the name (empty: a new bucket); returns its result and, on 1,
  // the stored bucket's name.
  using WizardRunner = std::function<int(const std::u16string& name, std::u16string* finalName)>;
  // Asks the operator (title, text, what to do); true on OK.
  using Confirm = std::function<bool(const std::string& title, const std::string& text, const std::string& action)>;

  CBucketSelection(WizardRunner wizard, Confirm confirm);
  virtual ~CBucketSelection() = default;

  // Opening: fills the list selecting the current bucket. With no stored bucket the wizard runs
  // for a new bucket at once and the dialog ends: the result (OK, unless the wizard gave 3) is
  // returned; 0 when the dialog stays open.
  int Open();

  // Empties the list, lists the stored buckets' names sorted and selects the one whose whole
  // name matches, ignoring letter case, or else the first.
  void FillBucketList(const std::u16string& select);
  const std::vector<std::u16string>& GetItems() const { return m_items; }
  int GetSelected() const { return m_nSelected; }
  void Select(int index) { m_nSelected = index; }
  std::u16string GetSelectedName() const;

  void Modify();
  void CreateNew();
  // After a confirmed deletion of the last bucket the dialog ends with Cancel: true then.
  bool Delete();
  // Makes the selected bucket current (announced even when it already was); the dialog then ends.
  void Accept();
  // True when the dialog may end with Cancel (asks when the selection is not the current bucket).
  bool MayCancel();

 protected:
  virtual void Announce(int change, unsigned int parameter);

 private:
  WizardRunner m_wizard;
  Confirm m_confirm;
  std::vector<std::u16string> m_items;
  int m_nSelected = -1;
};

// The wizard run of the selection dialog: a CNewBucketWizard on the stack.
int RunBucketWizard(const std::u16string& name, std::u16string* finalName);
