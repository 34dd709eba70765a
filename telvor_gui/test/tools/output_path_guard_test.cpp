/*
 * Checks that an output path is refused when it leads to the bag being read or to the side file
 * beside it, and accepted otherwise. The table runs against real files and links in the working
 * folder, first by the bag's path and then through an open bag.
 */
#include "tools/output_path_guard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <string>

#include "support/test_bag.h"
#include "tools/bag_maps.h"

namespace {

void touch(const char* path) {
  QFile file(QString::fromLatin1(path));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("x");
}

TEST(OutputPathGuard, RefusesTheBagAndItsSideFileUnderAnySpelling) {
  {
    telvor_test::TestBagWriter writer("run.bag");
    writer.close();
  }
  touch("other.bag");
  ASSERT_TRUE(QDir().mkdir("sub"));
  ASSERT_EQ(::symlink("run.bag", "link.bag"), 0);
  // A hard link has no target to resolve, so only the file's identity, not its path, shows that it
  // is the bag.
  ASSERT_EQ(::link("run.bag", "hard.bag"), 0);
  const std::string bagPath = QDir::current().absoluteFilePath("run.bag").toStdString();

  const struct {
    const char* output;
    bool sideFileExists;
    bool refused;
  } cases[] = {
      {"run.bag", false, true},
      {"./run.bag", false, true},
      {"sub/../run.bag", false, true},
      {"link.bag", false, true},
      {"hard.bag", false, true},
      {"run.lidar_aux", false, true},
      {"sub/../run.lidar_aux", true, true},
      {"other.bag", false, false},
      {"run.bag.png", false, false},
      {"run.lidar_aux.csv", true, false},
      {"sub", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    // An earlier case may have left the side file; removing it lets the rows with false test a
    // name that does not exist yet.
    QFile::remove("run.lidar_aux");
    if (c.sideFileExists)
      touch("run.lidar_aux");
    EXPECT_EQ(outputWouldReplaceBag(bagPath, QString::fromLatin1(c.output)), c.refused);
  }

  sp<quor::BagMaps> bag = quor::BagMaps::create(bagPath);
  ASSERT_TRUE(bag);
  EXPECT_TRUE(outputWouldReplaceOpenBag(bag.get(), "link.bag"));
  EXPECT_FALSE(outputWouldReplaceOpenBag(bag.get(), "other.bag"));
  // With no bag open there is nothing to protect, even though run.bag exists.
  EXPECT_FALSE(outputWouldReplaceOpenBag(nullptr, "run.bag"));
}

}  // namespace
