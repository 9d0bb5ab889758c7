/*
 * Checks the error log, the message boxes and the shared text formatter. The fixture swaps in a
 * sink that stores each box in a global list and destroys the log singleton around each test, so
 * no state passes from one test to the next. AddError only collects entries; ReportErrors joins
 * them into one box and empties the log, while ShowWarning and ShowError go straight to a box. The
 * last test nests captures that set the caller's log aside until they end.
 */
#include "core/error_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/message_box.h"

namespace {

// Owns its strings, so a box can be checked after the pointers given to the sink have gone stale.
struct Box {
  std::string caption, text;
  MessageBoxIcon icon;
};
std::vector<Box> g_boxes;
void Capture(const char* caption, const char* text, MessageBoxIcon icon) { g_boxes.push_back({caption, text, icon}); }

class ErrorLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TKError::Destroy();
    g_boxes.clear();
    previous_ = SetMessageBoxSink(Capture);
  }
  void TearDown() override {
    SetMessageBoxSink(previous_);
    TKError::Destroy();
  }
  MessageBoxSink previous_ = nullptr;
};

}  // namespace

TEST_F(ErrorLogTest, ReportShowsEveryEntryOnceThenEmptiesTheLog) {
  TKError* log = TKError::Instance();
  // An empty log still gives a box, holding the heading alone.
  log->ReportErrors();
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].text, "Entering Errors :\n\n");
  EXPECT_EQ(g_boxes[0].caption, "Tavik Engine Error");
  EXPECT_EQ(g_boxes[0].icon, MessageBoxIcon::Error);

  AddError(12, "LibDemo : first");
  log->AddError(CErrorEntry(0, "second"));
  ASSERT_EQ(log->Entries().size(), 2u);
  EXPECT_EQ(log->Entries()[0].Code(), 12);
  log->ReportErrors();
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_EQ(g_boxes[1].text, "Entering Errors :\n\nLibDemo : first\nsecond\n");
  EXPECT_TRUE(log->Entries().empty());
  log->ReportErrors();
  EXPECT_EQ(g_boxes.back().text, "Entering Errors :\n\n");
}

TEST_F(ErrorLogTest, AddingAnEntryShowsNothing) {
  AddError(1, "quiet");
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(ErrorLogTest, VeryLongReportIsCutAtItsBuffer) {
  const std::string message(1000, 'm');
  for (int i = 0; i < 100; ++i) AddError(0, message.c_str());
  // The 100 messages come to over 100,000 characters; the report stops at 65,535, which is 64 KiB
  // less the terminator.
  EXPECT_EQ(TKError::Instance()->ReportText().size(), 65535u);
}

TEST_F(ErrorLogTest, CurrentDirectory) {
  TKError* log = TKError::Instance();
  EXPECT_STREQ(log->GetCurrentDirectory(), "./");
  log->CaptureCurrentDirectory();
  char expected[4096];
  ASSERT_NE(getcwd(expected, sizeof expected), nullptr);
  EXPECT_STREQ(log->GetCurrentDirectory(), expected);
  // A fresh log after Destroy has captured nothing.
  TKError::Destroy();
  EXPECT_STREQ(TKError::Instance()->GetCurrentDirectory(), "./");
}

TEST_F(ErrorLogTest, WindowIsKept) {
  int owner = 0;
  EXPECT_EQ(TKError::Instance()->GetWindow(), nullptr);
  TKError::Instance()->SetWindow(&owner);
  EXPECT_EQ(TKError::Instance()->GetWindow(), &owner);
}

TEST_F(ErrorLogTest, FormattedTextsAreCutAt512Bytes) {
  const std::string longText(2000, 'x');
  const char* formatted = FormatText("LibUtils : %s", longText.c_str());
  // 512 bytes hold 511 characters and the terminator; the prefix takes 11, which leaves 500 for
  // the x's.
  EXPECT_EQ(std::string(formatted), "LibUtils : " + std::string(511 - 11, 'x'));
  // The buffer is shared: the next call overwrites it.
  const char* again = FormatText("%d", 7);
  EXPECT_EQ(formatted, again);
  EXPECT_STREQ(again, "7");

  ShowWarning("%s", longText.c_str());
  ShowError("code %d", 5);
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_EQ(g_boxes[0].caption, "Tavik Engine Warning");
  EXPECT_EQ(g_boxes[0].icon, MessageBoxIcon::Warning);
  EXPECT_EQ(g_boxes[0].text, std::string(511, 'x'));
  EXPECT_EQ(g_boxes[1].caption, "Tavik Engine Error");
  EXPECT_EQ(g_boxes[1].text, "code 5");
  // Boxes are not logged.
  EXPECT_TRUE(TKError::Instance()->Entries().empty());
}

// Library code collects its own messages without losing the caller's, nor
// the caller's window and directory, even when captures nest.
TEST_F(ErrorLogTest, ACaptureKeepsTheCallersLog) {
  int owner = 0;
  TKError* log = TKError::Instance();
  log->SetWindow(&owner);
  log->CaptureCurrentDirectory();
  const std::string directory = log->GetCurrentDirectory();
  AddError(12, "the caller's");
  {
    ErrorLogCapture outer;
    EXPECT_TRUE(outer.Entries().empty());
    AddError(0, "outer");
    {
      ErrorLogCapture inner;
      AddError(0, "inner one");
      AddError(0, "inner two");
      // TakeMessages hands the entries over in the order they were added and leaves the capture
      // empty but still active.
      EXPECT_EQ(inner.TakeMessages(), (std::vector<std::string>{"inner one", "inner two"}));
      EXPECT_TRUE(inner.Entries().empty());
      // Never taken, so it has to vanish with the inner capture; the outer one must then hold its
      // own message alone.
      AddError(0, "left in the inner capture");
    }
    EXPECT_EQ(outer.TakeMessages(), std::vector<std::string>{"outer"});
    EXPECT_EQ(TKError::Instance()->GetWindow(), &owner);
    EXPECT_EQ(TKError::Instance()->GetCurrentDirectory(), directory);
  }
  // The pointer fetched before the captures is still good, and the caller's entry kept its code
  // and text.
  ASSERT_EQ(log->Entries().size(), 1u);
  EXPECT_EQ(log->Entries()[0].Code(), 12);
  EXPECT_EQ(log->Entries()[0].Message(), "the caller's");
}
