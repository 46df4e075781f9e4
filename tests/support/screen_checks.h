#pragma once
// What the operator sees at a place on the screen: the text, and the color and blink of
// every glyph in it (blank cells show no color, so they are not asked for one).

#include <gtest/gtest.h>

#include <string>

#include "support/pty_session.h"

namespace testing_support {

inline void ExpectShown(const PtySession& s, int column, int row, const std::string& text,
                        int color, bool blink = false) {
  EXPECT_EQ(s.Text(column, row, static_cast<int>(text.size())), text) << "row " << row << "\n"
                                                                      << s.Dump();
  for (int c = column; c < column + static_cast<int>(text.size()); ++c) {
    if (s.Cell(c, row).text == " ") continue;
    EXPECT_EQ(s.Cell(c, row).foreground, color) << "column " << c << " row " << row;
    EXPECT_EQ(s.Cell(c, row).blink, blink) << "column " << c << " row " << row;
  }
}

}  // namespace testing_support
