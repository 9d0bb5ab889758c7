/*
 * Checks how an engine message is boiled down to one line of text, and how a message line object
 * takes over the message box sink and hands it back. The second test first installs its own sink,
 * so a box that reaches the sink shows up in g_seen, while a caught one shows up in Text(). The
 * sink found at the start is put back at the end.
 */
#include "app/message_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MessageLineText, FirstLineThatSaysSomethingAndACountOfTheRest) {
  struct Case {
    const char* text;
    const char* shown;
  };
  const Case cases[] = {
      {"Entering Errors :\n\nLibDemo : Cannot open pld file x.pld\nCannot load the Demo!\n",
       "LibDemo : Cannot open pld file x.pld (1 more line on standard error)"},
      {"a.json:3: /visual1/0: missing \"end\"  \r\n\nb\nc\n",
       "a.json:3: /visual1/0: missing \"end\" (2 more lines on standard error)"},
      {"LibGrid Soft : texture 1 is not power 2 !", "LibGrid Soft : texture 1 is not power 2 !"},
      {"Entering Errors :\n\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(MessageLineText(c.text), c.shown) << c.text;
}

std::string g_seen;
void Remember(const char*, const char* text, MessageBoxIcon) { g_seen = text; }

TEST(MessageLine, CatchesBoxesUntilItGivesThemBack) {
  const MessageBoxSink before = SetMessageBoxSink(&Remember);
  {
    CMessageLine line;
    line.CatchBoxes();
    ShowMessageBox("Tavik Engine Error", "Entering Errors :\n\nbroken\n", MessageBoxIcon::Error);
    EXPECT_EQ(line.Text(), "broken");
    EXPECT_TRUE(g_seen.empty()) << "the box went to the window's sink";
    line.ReleaseBoxes();
    ShowMessageBox("Tavik Engine Warning", "later", MessageBoxIcon::Warning);
    EXPECT_EQ(line.Text(), "broken");
    EXPECT_EQ(g_seen, "later");
    // A line that goes away while catching gives the boxes back too.
    line.CatchBoxes();
  }
  // g_seen still holds "later", so it is emptied to prove that the next box arrives after the line
  // was destroyed while catching.
  g_seen.clear();
  ShowMessageBox("Tavik Engine Warning", "again", MessageBoxIcon::Warning);
  EXPECT_EQ(g_seen, "again");
  SetMessageBoxSink(before);
}

}  // namespace
