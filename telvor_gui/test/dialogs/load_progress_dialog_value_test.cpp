// The load's progress bar stands where the load does, in thousandths of the
// bag's bytes, for bags of a few kilobytes and of many gigabytes alike.

#include "dialogs/load_progress_dialog.h"

#include <gtest/gtest.h>

#include <QProgressDialog>
#include <cstdint>

namespace {

TEST(LoadProgressDialogValue, BarShowsTheShareOfTheBagReadSoFar) {
  struct Report {
    const char* what;
    uint64_t done;
    uint64_t total;
    int value;  // of 1000
  };
  constexpr uint64_t kGiB = uint64_t(1) << 30;
  const Report reports[] = {
      {"nothing read yet", 0, 1000, 0},
      {"half of 1000 bytes", 500, 1000, 500},
      {"a quarter of 1000 bytes", 250, 1000, 250},
      {"all of 1000 bytes", 1000, 1000, 1000},
      {"half of 6 GiB", 3 * kGiB, 6 * kGiB, 500},
      {"three quarters of 16 GiB, past 4 GiB read", 12 * kGiB, 16 * kGiB, 750},
      {"half of 9 GB", 4500000000u, 9000000000u, 500},
      {"a quarter of 5 GiB, just under 4 GiB left unread", 5 * kGiB / 4, 5 * kGiB, 250},
      {"an empty file", 0, 0, 1000},
  };
  for (const Report& report : reports) {
    SCOPED_TRACE(report.what);
    LoadProgressDialog progress(nullptr, QStringLiteral("run.bag"));
    ASSERT_EQ(progress.dialog()->maximum(), 1000);
    EXPECT_TRUE(progress.onWorkProgress(report.done, report.total)) << "not cancelled";
    EXPECT_EQ(progress.dialog()->value(), report.value);
  }
}

}  // namespace
