// The CEA-608 decoder on byte-pair sequences as a caption encoder sends
// them (odd parity, control codes doubled).
#include "player/dvd/captions/cea608_decoder.h"

#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace solvanta::captions {
namespace {

using Pairs = std::vector<std::pair<uint8_t, uint8_t>>;

// Sets bit 7 when the count of ones is even: 0x14 has two and becomes 0x94, 0x20 has one and
// stays, 0 becomes 0x80. The input must have bit 7 clear.
uint8_t Odd(uint8_t b) { return static_cast<uint8_t>(std::popcount(b) % 2 ? b : b | 0x80); }

// A control code, sent twice as encoders do.
Pairs C(uint16_t code) {
  // The high byte goes first: 0x1420 is sent as 0x94, 0x20.
  const std::pair<uint8_t, uint8_t> pair{Odd(static_cast<uint8_t>(code >> 8)), Odd(static_cast<uint8_t>(code & 0xFF))};
  return {pair, pair};
}
// A control code sent once.
Pairs C1(uint16_t code) { return {{Odd(static_cast<uint8_t>(code >> 8)), Odd(static_cast<uint8_t>(code & 0xFF))}}; }

// Packs two characters to a pair and fills an odd end with a null: "HELLO" gives HE, LL and O with
// 0x80. The null must not take a cell, or the columns expected after one-letter texts would shift.
// Only 7-bit characters fit, as bit 7 carries the parity.
Pairs T(const std::string& text) {
  Pairs out;
  for (size_t i = 0; i < text.size(); i += 2) {
    const auto a = static_cast<uint8_t>(text[i]);
    const auto b = i + 1 < text.size() ? static_cast<uint8_t>(text[i + 1]) : uint8_t{0};
    out.emplace_back(Odd(a), Odd(b));
  }
  return out;
}

// Joins the parts in order with nothing between them, so the two copies of a doubled code stay
// adjacent and equal codes from neighbouring parts form one longer run.
Pairs Seq(std::initializer_list<Pairs> parts) {
  Pairs out;
  for (const Pairs& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Codes of channel 1.
constexpr uint16_t RCL = 0x1420, BS = 0x1421, DER = 0x1424, RU2 = 0x1425, RU3 = 0x1426, RDC = 0x1429, TR = 0x142A,
                   EDM = 0x142C, CR = 0x142D, ENM = 0x142E, EOC = 0x142F, TO2 = 0x1722;
// Preamble address codes: row 15, row 1 and row 2 at column 0 in white;
// row 2 indented to column 8.
constexpr uint16_t PAC15 = 0x1460, PAC1 = 0x1140, PAC2 = 0x1160, PAC2_IND8 = 0x1174;

// Keys are caption rows from 1, while the screen counts from 0. Empty rows are left out, so
// comparing with an expected map also proves that nothing stands in any other row. Trailing blanks
// are cut by RowText and cannot be told apart here.
std::map<int, std::string> Rows(const CaptionScreen& screen) {
  std::map<int, std::string> rows;
  for (int r = 0; r < kCaptionRows; ++r)
    if (!screen.RowEmpty(r)) rows[r + 1] = screen.RowText(r);
  return rows;
}

// Runs the pairs through a fresh decoder and drops the change reports; only the final state
// matters to its callers.
Cea608Decoder Decoded(const Pairs& pairs) {
  Cea608Decoder decoder;
  for (const auto& [a, b] : pairs) decoder.Decode(a, b);
  return decoder;
}

struct Case {
  const char* name;
  Pairs pairs;
  std::map<int, std::string> rows;  // caption row (1..15) -> text shown
};

// Found by googletest through argument-dependent lookup; without it a failing case would be
// printed as raw bytes instead of its name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Cea608Cases : public ::testing::TestWithParam<Case> {};

TEST_P(Cea608Cases, ShowsTheExpectedRows) { EXPECT_EQ(Rows(Decoded(GetParam().pairs).Displayed()), GetParam().rows); }

// Each case starts from a new decoder. In ThirdCopyActsAgain the first carriage return acts, the
// second passes for its repeat and the third acts again, so A rolls up twice and leaves the
// two-row window. In DeleteToEndOfRow the preamble returns to column 0 and the tab moves to 2, so
// the delete leaves AB. In FullRowOverwritesLastColumn A, B and C all land in column 31 and C
// remains. The lambda at the end makes the case name part of the test name, so names must be
// unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Cea608Cases,
    ::testing::Values(
        Case{"PopOnShownAtEndOfCaption", Seq({C(RCL), C(ENM), C(PAC15), T("HELLO"), C(EOC)}), {{15, "HELLO"}}},
        Case{"PopOnNotShownBeforeEndOfCaption", Seq({C(RCL), C(PAC15), T("HELLO")}), {}},
        Case{"SecondPopOnReplacesFirst",
             Seq({C(RCL), C(PAC1), T("ONE"), C(EOC), C(RCL), C(ENM), C(PAC2), T("TWO"), C(EOC)}),
             {{2, "TWO"}}},
        Case{"EraseDisplayedMemory", Seq({C(RCL), C(PAC15), T("GONE"), C(EOC), C(EDM)}), {}},
        Case{"EraseNonDisplayedMemory", Seq({C(RCL), C(PAC15), T("DROPPED"), C(ENM), C(EOC)}), {}},
        Case{"RollUpTwoRows", Seq({C(RU2), T("ONE"), C(CR), T("TWO")}), {{14, "ONE"}, {15, "TWO"}}},
        Case{"RollUpDropsRowsAboveWindow", Seq({C(RU2), T("A"), C(CR), T("B"), C(CR), T("C")}), {{14, "B"}, {15, "C"}}},
        Case{"RollUpThreeRowsAtPreambleRow",
             Seq({C(RU3), C(0x1760) /* row 10 */, T("A"), C(CR), T("B"), C(CR), T("C")}),
             {{8, "A"}, {9, "B"}, {10, "C"}}},
        Case{"RollUpWindowMovesWithPreambleRow", Seq({C(RU2), T("A"), C(CR), T("B"), C(PAC2)}), {{1, "A"}, {2, "B"}}},
        Case{"RollUpStartErasesPopOn", Seq({C(RCL), C(PAC1), T("POP"), C(EOC), C(RU2), T("ROLL")}), {{15, "ROLL"}}},
        Case{"PaintOnShowsAtOnce", Seq({C(RDC), C(PAC1), T("HI")}), {{1, "HI"}}},
        Case{"PreambleIndent", Seq({C(RDC), C(PAC2_IND8), T("X")}), {{2, "        X"}}},
        Case{"Backspace", Seq({C(RDC), C(PAC1), T("ABC"), C(BS)}), {{1, "AB"}}},
        Case{"DeleteToEndOfRow", Seq({C(RDC), C(PAC1), T("ABCD"), C(PAC1), C(TO2), C(DER)}), {{1, "AB"}}},
        Case{"TabOffset", Seq({C(RDC), C(PAC1), T("A"), C(TO2), T("B")}), {{1, "A  B"}}},
        Case{"StandardSetDiffersFromAscii",
             Seq({C(RDC), C(PAC1), T("*\\^_`{|}~\x7F'")}),
             {{1, "\u00E1\u00E9\u00ED\u00F3\u00FA\u00E7\u00F7\u00D1\u00F1\u2588\u2019"}}},
        Case{"SpecialCharacters",
             Seq({C(RDC), C(PAC1), C(0x1137), T("LA"), C(0x1130), C(0x1134)}),
             {{1, "\u266ALA\u00AE\u2122"}}},
        Case{"ExtendedReplacesTheCharacterBefore",
             Seq({C(RDC), C(PAC1), T("CE"), C(0x1232), T("S"), C(0x1334), T("X"), C(0x123E)}),
             {{1, "C\u00C7\u00DF\u00AB"}}},
        Case{"MidRowCodeShowsAsSpace", Seq({C(RDC), C(PAC1), T("A"), C(0x1122), T("B")}), {{1, "A B"}}},
        Case{"DoubledControlActsOnce", Seq({C(RU2), T("A"), C(CR), T("B")}), {{14, "A"}, {15, "B"}}},
        Case{"ThirdCopyActsAgain", Seq({C(RU2), T("A"), C1(CR), C1(CR), C1(CR), T("B")}), {{15, "B"}}},
        Case{"PaddingBetweenDoubledCodes",
             Seq({C(RU2), T("A"), C1(CR), {{0x80, 0x80}}, C1(CR), T("B")}),
             {{14, "A"}, {15, "B"}}},
        Case{"SecondChannelIgnored",
             Seq({C(RDC), C(PAC1), T("A"), C(0x1C29), C(0x1940), T("ZZ"), C(0x1C2D), C(0x1C2C), C(0x1421), T("B")}),
             {{1, "B"}}},
        Case{"TextModeNotShown", Seq({C(RDC), C(PAC1), T("A"), C(TR), T("TEXT"), C(RDC), T("B")}), {{1, "AB"}}},
        Case{"FullRowOverwritesLastColumn",
             Seq({C(RDC), C(PAC1), T(std::string(31, 'x') + "ABC")}),
             {{1, std::string(31, 'x') + "C"}}},
        Case{"BackspaceAfterFullRow",
             Seq({C(RDC), C(PAC1), T(std::string(32, 'x')), C(BS)}),
             {{1, std::string(31, 'x')}}},
        Case{"EndOfCaptionAfterRollUpShowsLoaded",
             Seq({C(RU2), T("ROLL"), C(RCL), C(PAC1), T("POP"), C(EOC)}),
             {{1, "POP"}}}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

TEST(Cea608Decoder, ReportsChangesOfTheDisplayedScreenOnly) {
  // One decoder serves all the steps below, so each expectation depends on the state the steps
  // before it left.
  Cea608Decoder decoder;
  auto feed = [&](const Pairs& pairs) {
    bool changed = false;
    // Decode stands on the left of the || so that it still runs once a change was seen; the other
    // way round, the remaining pairs would be skipped.
    for (const auto& [a, b] : pairs) changed = decoder.Decode(a, b) || changed;
    return changed;
  };
  EXPECT_FALSE(feed(Seq({C(RCL), C(PAC15), T("LOADING")})));
  // The code is sent twice but swaps the memories once. If the repeat acted too, the caption would
  // be swapped away again.
  EXPECT_TRUE(feed(C(EOC)));
  // Erasing and writing the non-displayed memory leaves the shown caption alone, so nothing is
  // reported.
  EXPECT_FALSE(feed(Seq({C(RCL), C(ENM), C(PAC1), T("NEXT")})));
  EXPECT_TRUE(feed(C(EDM)));
  // This third copy in a row does act again, but the screen is already empty: a change means
  // different contents, not merely an executed code.
  EXPECT_FALSE(feed(C(EDM)));
  EXPECT_TRUE(feed(Seq({C(RDC), C(PAC1), T("P")})));
}

TEST(Cea608Decoder, AttributesOfPreambleAndMidRowCodes) {
  // Row 1 yellow underlined, then a mid-row code for italics (colour kept,
  // no underline), then one for red (italics end), then a preamble code
  // back to white at column 0.
  const Cea608Decoder decoder =
      Decoded(Seq({C(RDC), C(0x114B), T("Y"), C(0x112E), T("I"), C(0x1128), T("R"), C(0x1140), T("W")}));
  const CaptionScreen& s = decoder.Displayed();
  EXPECT_EQ(s.At(0, 0), (CaptionCell{U'W', CaptionColour::kWhite, false, false}));
  // The cell taken by the mid-row code already carries the new attributes: italic and no longer
  // underlined, with yellow kept.
  EXPECT_EQ(s.At(0, 1), (CaptionCell{U' ', CaptionColour::kYellow, false, true}));
  EXPECT_EQ(s.At(0, 2), (CaptionCell{U'I', CaptionColour::kYellow, false, true}));
  EXPECT_EQ(s.At(0, 4), (CaptionCell{U'R', CaptionColour::kRed, false, false}));
  // Decoded anew without the later codes, because W has overwritten Y in the first decoder and its
  // underline can no longer be seen there.
  const Cea608Decoder first = Decoded(Seq({C(RDC), C(0x114B), T("Y")}));
  EXPECT_EQ(first.Displayed().At(0, 0), (CaptionCell{U'Y', CaptionColour::kYellow, true, false}));
  // Italics by preamble: white italics at column 0.
  const Cea608Decoder italic = Decoded(Seq({C(RDC), C(0x114E), T("I")}));
  EXPECT_EQ(italic.Displayed().At(0, 0), (CaptionCell{U'I', CaptionColour::kWhite, false, true}));
}

TEST(Cea608Decoder, TransparentSpaceLeavesTheCellEmpty) {
  const Cea608Decoder decoder = Decoded(Seq({C(RDC), C(PAC1), T("AB"), C(PAC1), C(0x1139)}));
  // Checked on the cell itself, since RowText turns both an empty cell and a written space into a
  // blank. Only 0 lets the picture show through.
  EXPECT_EQ(decoder.Displayed().At(0, 0).ch, 0u);
  EXPECT_EQ(decoder.Displayed().RowText(0), " B");
}

TEST(Cea608Decoder, ResetForgetsEverything) {
  // The roll-up code is sent just once, so at the reset the decoder is still waiting for its
  // repeat.
  Cea608Decoder decoder = Decoded(Seq({C(RDC), C(PAC1), T("A"), C1(RU2)}));
  decoder.Reset();
  EXPECT_TRUE(decoder.Displayed().Empty());
  // The control code seen just before is forgotten too: the same code now
  // acts instead of passing for its repeat.
  for (const auto& [a, b] : Seq({C1(RU2), T("X")})) decoder.Decode(a, b);
  // Row 15 shows that the roll-up code was obeyed. Had it passed for a repeat, the decoder would
  // still be in its initial pop-on style, X would have gone to the non-displayed memory and no row
  // would be shown.
  EXPECT_EQ(Rows(decoder.Displayed()), (std::map<int, std::string>{{15, "X"}}));
}

TEST(Cea608Decoder, RecoversAfterEveryPossiblePair) {
  // Every byte pair once (all modes, rows, columns and channels), then an
  // ordinary pop-on caption.
  Cea608Decoder decoder;
  // The counters are int because a uint8_t is always below 256 and the loops would never end. The
  // 65536 pairs share one decoder, so each meets the state left by those before it, and an index
  // off the screen would corrupt memory or crash here.
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) decoder.Decode(static_cast<uint8_t>(a), static_cast<uint8_t>(b));
  // The sweep leaves style, channel, cursor and both memories in an arbitrary state. These codes
  // return to channel 1 and pop-on, empty the loading memory so that no leftovers join the
  // caption, and place the cursor before the text. The sweep ends in a character pair, so the
  // first code cannot pass for a repeat.
  for (const auto& [a, b] : Seq({C(EDM), C(RCL), C(ENM), C(PAC1), T("OK"), C(EOC)})) decoder.Decode(a, b);
  EXPECT_EQ(Rows(decoder.Displayed()), (std::map<int, std::string>{{1, "OK"}}));
}

}  // namespace
}  // namespace solvanta::captions
