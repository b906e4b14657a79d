/*
 * Opens the file associations dialog with its first-run flag kept in the settings store, through
 * an adapter that lives only for the call.
 */
#include "player/shell/file_types_hook.h"

#include "filetypes/file_types_dlg.h"

namespace solvanta {
namespace {

class StoreFirstRunFlag : public IFirstRunFlag {
 public:
  explicit StoreFirstRunFlag(CSettingsStore& store) : store_(store) {}
  // Without `solvanta::` the name would find this method instead of the free function.
  bool IsFirstRun() const override { return solvanta::IsFirstRun(store_); }
  void MarkFirstRunDone() override { solvanta::MarkFirstRunDone(store_); }

 private:
  CSettingsStore& store_;
};

}  // namespace

void ShowFileTypesDialog(QWidget* parent, CSettingsStore& store) {
  StoreFirstRunFlag flag(store);
  RunFileTypesDialog(parent, flag);
}

}  // namespace solvanta
