// The report and the tally: the case table, the oracle on random lists,
// the properties any tally keeps.
#include "harness.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// One input with what the program must say to it, in the report's plain form before text() adapts
// it to the target. An empty out alone marks a refusal, so a new row that expects a report must
// never leave it empty; err then chooses between a warning and silence.
struct Case {
  const char *name;
  std::string input;
  std::string out; // the report; empty when refused
  std::string err; // the message after "subset-sum-mode: ", or the warning
                   // of a report; empty for none
};

// These strings must stay above the case table: its rows join them into their texts, and objects
// of one source file are initialized in the order of their definitions.
const std::string max = "9223372036854775807";
const std::string min = "-9223372036854775808";
// Ends the refusals of a number outside 0 to 29, where the first value was probably taken for the
// count; a count that is no number at all is refused without it.
const std::string count_hint = "; the first number is the count of values";

// The first line of a report is the highest number of subsets that share a sum, the second the
// sums that reach it, each followed by a space and with no line end. For 1 2 3 the sum 3 comes
// from {3} and {1, 2}, hence "2\n3 ". The empty subset counts, so a list of 5 alone has the sums 0
// and 5. Some literals are split after a \x escape because the escape would swallow a following
// hexadecimal digit, and the NUL row gives its length, 4, because a plain literal would end at the
// NUL.
const std::vector<Case> cases = {
    // Reports.
    {"zero values", "0", "1\n0 ", ""},
    {"one value", "1 5", "1\n0 5 ", ""},
    {"equal values are two subsets", "2 1 1", "2\n1 ", ""},
    {"three values", "3 1 2 3", "2\n3 ", ""},
    {"zeros", "3 0 0 0", "8\n0 ", ""},
    {"opposites", "2 -1 1", "2\n0 ", ""},
    {"negative sums first", "1 -3", "1\n-3 0 ", ""},
    {"all sums tie", "2 1 2", "1\n0 1 2 3 ", ""},
    {"later garbage unread", "1 4 x\xff -", "1\n0 4 ", ""},
    {"signs and leading zeros", "+3 0005 -0 +1", "2\n0 1 5 6 ", ""},
    {"every white space", " \t\n\v\f\r2\r\n1\f\v\t-1\n", "2\n0 ", ""},
    {"large sums exact", "2 2147483648 2147483648", "2\n2147483648 ", ""},
    {"64-bit limits", "2 " + max + " " + min,
     "1\n" + min + " -1 0 " + max + " ", ""},
    {"positive limit", "2 " + max + " -5",
     "1\n-5 0 9223372036854775802 " + max + " ", ""},
    {"negative limit", "3 -9223372036854775807 -1 0",
     "2\n" + min + " -9223372036854775807 -1 0 ", ""},

    // Numbers after the last value: a forgotten count, most likely.
    {"a number after the values", "1 4 99", "1\n0 4 ",
     "warning: 1 more number after the count 1 and its value was not read; "
     "if all 3 numbers are values, put their count, 3, in front"},
    {"forgotten count",
     "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n"
     "17\n18\n19\n20\n",
     "1\n0 2 ",
     "warning: 18 more numbers after the count 1 and its value were not "
     "read; if all 20 numbers are values, put their count, 20, in front"},
    {"numbers after count 0", "0 1 2", "1\n0 ",
     "warning: 2 more numbers after the count 0 were not read; if all 3 "
     "numbers are values, put their count, 3, in front"},
    {"only numbers are counted", "3 1 2 3\n4 x +5 1.5 -" + max + "0 -", "2\n3 ",
     "warning: 3 more numbers after the count 3 and its 3 values were not "
     "read; if all 7 numbers are values, put their count, 7, in front"},
    {"too many numbers for one count", repeat("1 ", 30), "1\n0 1 ",
     "warning: 28 more numbers after the count 1 and its value were not "
     "read; the first number is the count of values, at most 29"},

    // Refusals.
    {"empty input", "", "", "no count in the input"},
    {"white space only", " \n\t ", "", "no count in the input"},
    {"count not a number", "x", "", "count is not a decimal integer: \"x\""},
    {"count with suffix", "3x 1 2 3", "",
     "count is not a decimal integer: \"3x\""},
    {"byte-order mark",
     "\xef\xbb\xbf"
     "3 1 2 3",
     "",
     "count is not a decimal integer: \"\\xef\\xbb\\xbf3\" (U+FEFF BYTE ORDER "
     "MARK at the start)"},
    {"lone minus", "-", "", "count is not a decimal integer: \"-\""},
    {"sign after digits", "1-", "", "count is not a decimal integer: \"1-\""},
    {"two signs", "+-1", "", "count is not a decimal integer: \"+-1\""},
    {"count 30", "30", "", "count is outside 0 to 29: \"30\"" + count_hint},
    {"count -1", "-1 5", "", "count is outside 0 to 29: \"-1\"" + count_hint},
    {"values without a count", "100 200 300", "",
     "count is outside 0 to 29: \"100\"" + count_hint},
    {"count beyond 64 bits", "99999999999999999999", "",
     "count is outside 0 to 29: \"99999999999999999999\"" + count_hint},
    {"count at 64-bit limit", max, "",
     "count is outside 0 to 29: \"" + max + "\"" + count_hint},
    {"value not a number", "3 1 x 5", "",
     "value 2 of 3 is not a decimal integer: \"x\""},
    {"last value with suffix", "1 4x", "",
     "value 1 of 1 is not a decimal integer: \"4x\""},
    {"exponent", "1 1e3", "", "value 1 of 1 is not a decimal integer: \"1e3\""},
    {"hexadecimal", "1 0x10", "",
     "value 1 of 1 is not a decimal integer: \"0x10\""},
    {"fraction", "1 1.5", "", "value 1 of 1 is not a decimal integer: \"1.5\""},
    // Characters that look like white space, a sign or a digit are named.
    {"no-break space",
     "3 1 2\xc2\xa0"
     "3",
     "",
     "value 2 of 3 is not a decimal integer: \"2\\xc2\\xa03\" (U+00A0 "
     "NO-BREAK SPACE after \"2\")"},
    {"narrow no-break space",
     "1 1\xe2\x80\xaf"
     "000",
     "",
     "value 1 of 1 is not a decimal integer: \"1\\xe2\\x80\\xaf000\" "
     "(U+202F NARROW NO-BREAK SPACE after \"1\")"},
    {"thin space",
     "1 1\xe2\x80\x89"
     "000",
     "",
     "value 1 of 1 is not a decimal integer: \"1\\xe2\\x80\\x89000\" "
     "(U+2009 THIN SPACE after \"1\")"},
    {"minus sign",
     "2 \xe2\x88\x92"
     "5 5",
     "",
     "value 1 of 2 is not a decimal integer: \"\\xe2\\x88\\x925\" (U+2212 "
     "MINUS SIGN at the start)"},
    {"en dash",
     "1 \xe2\x80\x93"
     "5",
     "",
     "value 1 of 1 is not a decimal integer: \"\\xe2\\x80\\x935\" (U+2013 "
     "EN DASH at the start)"},
    {"full-width digits", "\xef\xbc\x92 1 2", "",
     "count is not a decimal integer: \"\\xef\\xbc\\x92\" (U+FF12 "
     "FULLWIDTH DIGIT TWO at the start)"},
    {"full-width digit after digits", "1 1\xef\xbc\x99", "",
     "value 1 of 1 is not a decimal integer: \"1\\xef\\xbc\\x99\" (U+FF19 "
     "FULLWIDTH DIGIT NINE after \"1\")"},
    {"first look-alike named",
     "1 \xc3\xa9"
     "2\xc2\xa0\xe2\x88\x92",
     "",
     "value 1 of 1 is not a decimal integer: "
     "\"\\xc3\\xa92\\xc2\\xa0\\xe2\\x88\\x92\" (U+00A0 NO-BREAK SPACE "
     "after \"\\xc3\\xa92\")"},
    {"look-alike within 41 bytes", "1 " + repeat("9", 39) + "\xc2\xa0", "",
     "value 1 of 1 is not a decimal integer: \"" + repeat("9", 39) +
         "\\xc2\"... (U+00A0 NO-BREAK SPACE after \"" + repeat("9", 39) +
         "\")"},
    {"look-alike beyond 41 bytes", "1 " + repeat("9", 40) + "\xc2\xa0", "",
     "value 1 of 1 is not a decimal integer: \"" + repeat("9", 40) + "\"..."},
    {"half a look-alike", "1 5\xc2", "",
     "value 1 of 1 is not a decimal integer: \"5\\xc2\""},
    {"non-ASCII digit", "1 \xd9\xa3", "",
     "value 1 of 1 is not a decimal integer: \"\\xd9\\xa3\" (U+0663 "
     "ARABIC-INDIC DIGIT THREE at the start)"},
    {"control bytes escaped", "1 \x1b[2J\x01\x7f", "",
     "value 1 of 1 is not a decimal integer: \"\\x1b[2J\\x01\\x7f\""},
    {"quotes escaped", "1 \"\\", "",
     "value 1 of 1 is not a decimal integer: \"\\\"\\\\\""},
    {"NUL byte", std::string("1 7\0", 4), "",
     "value 1 of 1 is not a decimal integer: \"7\\x00\" (a NUL byte after "
     "\"7\", as in UTF-16 text: the input must be ASCII or UTF-8)"},
    {"long token shortened", "1 " + repeat("9", 100) + "x", "",
     "value 1 of 1 is not a decimal integer: \"" + repeat("9", 40) + "\"..."},
    {"token of 40 bytes whole", "1 " + repeat("9", 39) + "x", "",
     "value 1 of 1 is not a decimal integer: \"" + repeat("9", 39) + "x\""},
    {"token of 41 bytes cut", "1 " + repeat("9", 40) + "x", "",
     "value 1 of 1 is not a decimal integer: \"" + repeat("9", 40) + "\"..."},
    {"value above 64 bits", "2 1 9223372036854775808", "",
     "value 2 of 2 is outside the signed 64-bit range: "
     "\"9223372036854775808\""},
    {"value below 64 bits", "1 -9223372036854775809", "",
     "value 1 of 1 is outside the signed 64-bit range: "
     "\"-9223372036854775809\""},
    {"input ends", "3 1 2", "", "input ends after 2 of 3 values"},
    {"no values", "2\n", "", "input ends after 0 of 2 values"},
    {"positive sums overflow", "3 " + max + " -1 1", "",
     "value 3 of 3 takes the sum of the positive values above " + max},
    {"negative sums overflow", "2 -1 " + min, "",
     "value 2 of 2 takes the sum of the negative values below " + min},
};

// Gives each input to the program twice, for the report and for the tally, so that both modes are
// held to the same warnings and the same refusals.
TEST(Program, CaseTable) {
  // With SUBSET_SUM_MODE_CASES set, also saves each input there, as seeds
  // for a fuzzer.
  const char *dir = std::getenv("SUBSET_SUM_MODE_CASES");
  // Numbers the saved seeds from 0 in the order of the table; it moves only when seeds are saved.
  int k = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (dir != nullptr) {
      // Binary mode keeps the bytes as they stand in the table, line ends included. The stream is
      // a temporary, so the file is closed at the end of this statement, before the program runs.
      std::ofstream(std::string(dir) + "/case" + std::to_string(k++),
                    std::ios::binary)
          << c.input;
    }
    const Result r = run(c.input);
    Call whole{c.input};
    whole.args = {"--tally"};
    const Result t = run(whole);
    // A report has at least a count and one sum, as even no values give the sum 0, so an empty out
    // can only mean a refusal.
    if (!c.out.empty()) {
      const std::string warning =
          c.err.empty() ? "" : text("subset-sum-mode: " + c.err + "\n");
      // A warning does not change the status: "1 4 99" still reports its one value and ends with
      // 0.
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, text(c.out));
      EXPECT_EQ(r.err, warning);
      // The tally, in its own format, has the report at its top.
      const Tally read = read_tally(t.out);
      EXPECT_EQ(t.status, 0);
      // Writing the parsed tally out again must give the same bytes. Without this, whatever
      // read_tally might overlook in the format would pass unnoticed.
      EXPECT_EQ(t.out, text(lines(read)));
      // Both sides are in plain form here, so neither goes through text().
      EXPECT_EQ(report(read), c.out);
      EXPECT_EQ(t.err, warning);
    } else {
      expect_refused(r, c.err);
      expect_refused(t, c.err);
    }
  }
}

// Runs the largest count that is accepted, 29. Leaving out what a subset takes turns a sum s into
// 435 - s, so 217 and 218 are reached equally often; as 435 is odd, no single sum lies in the
// middle.
TEST(Program, FullTable) {
  // 2^29 subsets of 1..29 over the sums 0..435; the middle two tie.
  std::vector<std::int64_t> v;
  for (int a = 1; a <= 29; ++a) {
    v.push_back(a);
  }
  const Result r = run(input_of(v));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, text("4559828\n217 218 "));
}

// 300 random lists of up to 16 values, of four kinds, the same each time.
std::vector<std::vector<std::int64_t>> random_lists() {
  // The standard fixes this generator's sequence for a seed, and the lists use only remainders of
  // it, no library distribution, so they are the same with any standard library.
  std::mt19937_64 rng(20261220);
  // Values of the large kind lie from -2^57 to 2^57 - 1. Sixteen of them add up to at most 2^61 in
  // size, well inside 64 bits, so none of these lists is refused for overflow.
  const std::int64_t big = std::int64_t{1} << 58;
  std::vector<std::vector<std::int64_t>> lists;
  for (int trial = 0; trial < 300; ++trial) {
    // 0 to 16 values: the empty list takes part too, and 2^16 subsets keep the oracle's work
    // small.
    const auto size = static_cast<int>(rng() % 17);
    std::vector<std::int64_t> pool; // values drawn for repeats
    std::vector<std::int64_t> v;
    const auto kind = rng() % 4;
    for (int i = 0; i < size; ++i) {
      // The shift clears the top bit, so r is not negative and its remainders are not either. With
      // a negative r, r % 7 - 3 could go down to -9 instead of staying within -3 to 3.
      const auto r = static_cast<std::int64_t>(rng() >> 1);
      switch (kind) {
      case 0: // small, many ties
        v.push_back(r % 7 - 3);
        break;
      case 1: // medium
        v.push_back(r % 2001 - 1000);
        break;
      case 2: // large, sums stay far from the limits
        v.push_back(r % big - big / 2);
        break;
      default: // a few values repeated
        // The first three values drawn fill the pool; from the fourth on, r goes unused and only
        // the pick below matters. Sixteen values from three at most make many equal subsets.
        if (pool.size() < 3) {
          pool.push_back(r % 200 - 100);
        }
        v.push_back(pool[static_cast<std::size_t>(rng() % pool.size())]);
      }
    }
    lists.push_back(v);
  }
  return lists;
}

// Compares the report with the oracle's on each list. The assertions end the test at the first
// list that differs, and the trace shows that list as input for the program.
TEST(Program, MatchesOracleOnRandomLists) {
  for (const auto &v : random_lists()) {
    SCOPED_TRACE(input_of(v));
    const Result r = run(input_of(v));
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.out, text(report(oracle(v))));
    ASSERT_EQ(r.err, "");
  }
}

// Apart from the report's test, so that the two run side by side.
TEST(Tally, MatchesOracleOnRandomLists) {
  for (const auto &v : random_lists()) {
    SCOPED_TRACE(input_of(v));
    Call c{input_of(v)};
    c.args = {"--tally"};
    const Result r = run(c);
    ASSERT_EQ(r.status, 0);
    // Sixteen large values can give 65536 lines. ASSERT_EQ would put both whole texts into its
    // message on a failure, so the comparison goes through same_text.
    ASSERT_TRUE(same_text(r.out, text(lines(oracle(v)))));
    ASSERT_EQ(r.err, "");
  }
}

// Needs no oracle: it changes a list in ways whose effect on the report is known and compares the
// program with itself. A mistake shared by the program and the oracle can still show here.
TEST(Program, Properties) {
  std::mt19937_64 rng(7);
  for (int trial = 0; trial < 40; ++trial) {
    // At most 13 values from -20 to 20, so sums often tie and no change below comes near the
    // 64-bit limits.
    std::vector<std::int64_t> v(rng() % 14);
    for (auto &a : v) {
      // The cast comes before the subtraction, which in unsigned arithmetic would wrap below zero.
      a = static_cast<std::int64_t>(rng() % 41) - 20;
    }
    SCOPED_TRACE(input_of(v));
    const Result base = run(input_of(v));
    // The output is taken apart below, which makes sense only for a report, so a failed run ends
    // the test here.
    ASSERT_EQ(base.status, 0);
    const std::string eol = text("\n");
    // The line end may be longer than one byte on some targets, so its size is taken from eol
    // below instead of being counted as 1.
    const auto cut = base.out.find(eol);
    const std::string best = base.out.substr(0, cut);

    // Order of values changes nothing.
    auto shuffled = v;
    // How std::shuffle uses the generator is up to the library, so from here on the lists may
    // differ between libraries, though not between runs of one build.
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    EXPECT_EQ(run(input_of(shuffled)).out, base.out);

    // Negating the values negates the sums and reverses their order.
    auto negated = v;
    for (auto &a : negated) {
      a = -a;
    }
    std::vector<std::string> sums;
    std::string s;
    // Changes the sign of each sum as text, a space ending each one. Zero stays as it is, since
    // the program prints no "-0". With the reversal below, "-3 0 " becomes "0 3 ", the report's
    // second line for a list of 3.
    for (const char ch : base.out.substr(cut + eol.size())) {
      if (ch == ' ') {
        sums.push_back(s == "0" ? s : s[0] == '-' ? s.substr(1) : "-" + s);
        s.clear();
      } else {
        s += ch;
      }
    }
    std::reverse(sums.begin(), sums.end());
    std::string mirrored = best + eol;
    for (const auto &x : sums) {
      mirrored += x + " ";
    }
    EXPECT_EQ(run(input_of(negated)).out, mirrored);

    // An added zero doubles every count and keeps the sums.
    auto more = v;
    // The place is any from the front to just past the end. The + 1 allows the end and keeps the
    // remainder from dividing by zero when the list is empty.
    more.insert(
        more.begin() + static_cast<std::ptrdiff_t>(rng() % (v.size() + 1)), 0);
    // Every subset now comes once without the new zero and once with it, at the same sum: "2\n3 "
    // for 1 2 3 becomes "4\n3 ". The part from cut on holds the line end and the sums, which must
    // not change.
    EXPECT_EQ(run(input_of(more)).out,
              std::to_string(2 * std::stoll(best)) + base.out.substr(cut));
  }
}

// Checks tallies against texts written out by hand, apart from two long ones that are built here.
// The oracle serves only for 1 to 25, whose 2^25 subsets fall on the sums 0 to 325.
TEST(Tally, Cases) {
  // Every sum with its count, a line each, in ascending order.
  std::vector<std::int64_t> to_25;
  for (int a = 1; a <= 25; ++a) {
    to_25.push_back(a);
  }
  std::string each_once;
  // A sum of distinct powers of two is a number in binary, so with 16 of them each sum from 0 to
  // 65535 comes from exactly one subset.
  for (int sum = 0; sum < 1 << 16; ++sum) {
    each_once += std::to_string(sum) + " 1\n";
  }
  // The row with the negative limit ends in a zero value, which is why its four sums all count 2.
  const struct {
    const char *name;
    std::string input, tally;
  } table[] = {
      {"zero values", "0", "0 1\n"},
      {"one value", "1 5", "0 1\n5 1\n"},
      {"equal values are two subsets", "2 1 1", "0 1\n1 2\n2 1\n"},
      {"three values", "3 1 2 3", "0 1\n1 1\n2 1\n3 2\n4 1\n5 1\n6 1\n"},
      {"zeros", "3 0 0 0", "0 8\n"},
      {"opposites", "2 -1 1", "-1 1\n0 2\n1 1\n"},
      {"sums past 32 bits", "2 2147483648 2147483648",
       "0 1\n2147483648 2\n4294967296 1\n"},
      {"64-bit limits", "2 " + max + " " + min,
       min + " 1\n-1 1\n0 1\n" + max + " 1\n"},
      {"negative limit", "3 -9223372036854775807 -1 0",
       min + " 2\n-9223372036854775807 2\n-1 2\n0 2\n"},
      {"1 to 25", input_of(to_25), lines(oracle(to_25))},
      {"2^16 sums, far beyond the output's buffer", powers_of_two(16),
       each_once},
  };
  for (const auto &t : table) {
    SCOPED_TRACE(t.name);
    Call c{t.input};
    c.args = {"--tally"};
    const Result r = run(c);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(same_text(r.out, text(t.tally)));
    // No row has numbers after its last value, so there is nothing to warn of.
    EXPECT_EQ(r.err, "");
  }
}

} // namespace
