/*
 * Finds the first character in a text that a reader could misread or fail to see, and words a note
 * about it in parentheses. The scan in named() goes byte by byte from the left and tests the plain
 * byte cases first (a UTF-16 mark, a NUL, a comma or semicolon). Only then does it decode a UTF-8
 * sequence and look its code point up in the tables. The first match ends the scan, and a text
 * without one gives an empty string. The tables are constant, so calls share no changing state.
 */
#include "characters.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "text.h"

namespace {

// An entry of either table below: in names the code is the character itself, in digits it is the
// zero of a run of ten.
struct Name {
  char32_t code;
  const char *name;
};

// Characters named by their code point, in its order: those that look like
// white space, a sign or a digit, and those that cannot be seen (every
// space, separator and format character but the tags that follow an emoji
// flag, and the fillers and joiners that show nothing).
const Name names[] = {
    {0x85, "NEXT LINE"},
    {0xA0, "NO-BREAK SPACE"},
    {0xAD, "SOFT HYPHEN"},
    {0xB2, "SUPERSCRIPT TWO"},
    {0xB3, "SUPERSCRIPT THREE"},
    {0xB9, "SUPERSCRIPT ONE"},
    {0x34F, "COMBINING GRAPHEME JOINER"},
    {0x600, "ARABIC NUMBER SIGN"},
    {0x601, "ARABIC SIGN SANAH"},
    {0x602, "ARABIC FOOTNOTE MARKER"},
    {0x603, "ARABIC SIGN SAFHA"},
    {0x604, "ARABIC SIGN SAMVAT"},
    {0x605, "ARABIC NUMBER MARK ABOVE"},
    {0x61C, "ARABIC LETTER MARK"},
    {0x6DD, "ARABIC END OF AYAH"},
    {0x70F, "SYRIAC ABBREVIATION MARK"},
    {0x890, "ARABIC POUND MARK ABOVE"},
    {0x891, "ARABIC PIASTRE MARK ABOVE"},
    {0x8E2, "ARABIC DISPUTED END OF AYAH"},
    {0x115F, "HANGUL CHOSEONG FILLER"},
    {0x1160, "HANGUL JUNGSEONG FILLER"},
    {0x1680, "OGHAM SPACE MARK"},
    {0x17B4, "KHMER VOWEL INHERENT AQ"},
    {0x17B5, "KHMER VOWEL INHERENT AA"},
    {0x180B, "MONGOLIAN FREE VARIATION SELECTOR ONE"},
    {0x180C, "MONGOLIAN FREE VARIATION SELECTOR TWO"},
    {0x180D, "MONGOLIAN FREE VARIATION SELECTOR THREE"},
    {0x180E, "MONGOLIAN VOWEL SEPARATOR"},
    {0x180F, "MONGOLIAN FREE VARIATION SELECTOR FOUR"},
    {0x2000, "EN QUAD"},
    {0x2001, "EM QUAD"},
    {0x2002, "EN SPACE"},
    {0x2003, "EM SPACE"},
    {0x2004, "THREE-PER-EM SPACE"},
    {0x2005, "FOUR-PER-EM SPACE"},
    {0x2006, "SIX-PER-EM SPACE"},
    {0x2007, "FIGURE SPACE"},
    {0x2008, "PUNCTUATION SPACE"},
    {0x2009, "THIN SPACE"},
    {0x200A, "HAIR SPACE"},
    {0x200B, "ZERO WIDTH SPACE"},
    {0x200C, "ZERO WIDTH NON-JOINER"},
    {0x200D, "ZERO WIDTH JOINER"},
    {0x200E, "LEFT-TO-RIGHT MARK"},
    {0x200F, "RIGHT-TO-LEFT MARK"},
    {0x2010, "HYPHEN"},
    {0x2011, "NON-BREAKING HYPHEN"},
    {0x2012, "FIGURE DASH"},
    {0x2013, "EN DASH"},
    {0x2014, "EM DASH"},
    {0x2028, "LINE SEPARATOR"},
    {0x2029, "PARAGRAPH SEPARATOR"},
    {0x202A, "LEFT-TO-RIGHT EMBEDDING"},
    {0x202B, "RIGHT-TO-LEFT EMBEDDING"},
    {0x202C, "POP DIRECTIONAL FORMATTING"},
    {0x202D, "LEFT-TO-RIGHT OVERRIDE"},
    {0x202E, "RIGHT-TO-LEFT OVERRIDE"},
    {0x202F, "NARROW NO-BREAK SPACE"},
    {0x205F, "MEDIUM MATHEMATICAL SPACE"},
    {0x2060, "WORD JOINER"},
    {0x2061, "FUNCTION APPLICATION"},
    {0x2062, "INVISIBLE TIMES"},
    {0x2063, "INVISIBLE SEPARATOR"},
    {0x2064, "INVISIBLE PLUS"},
    {0x2066, "LEFT-TO-RIGHT ISOLATE"},
    {0x2067, "RIGHT-TO-LEFT ISOLATE"},
    {0x2068, "FIRST STRONG ISOLATE"},
    {0x2069, "POP DIRECTIONAL ISOLATE"},
    {0x206A, "INHIBIT SYMMETRIC SWAPPING"},
    {0x206B, "ACTIVATE SYMMETRIC SWAPPING"},
    {0x206C, "INHIBIT ARABIC FORM SHAPING"},
    {0x206D, "ACTIVATE ARABIC FORM SHAPING"},
    {0x206E, "NATIONAL DIGIT SHAPES"},
    {0x206F, "NOMINAL DIGIT SHAPES"},
    {0x2070, "SUPERSCRIPT ZERO"},
    {0x2074, "SUPERSCRIPT FOUR"},
    {0x2075, "SUPERSCRIPT FIVE"},
    {0x2076, "SUPERSCRIPT SIX"},
    {0x2077, "SUPERSCRIPT SEVEN"},
    {0x2078, "SUPERSCRIPT EIGHT"},
    {0x2079, "SUPERSCRIPT NINE"},
    {0x2212, "MINUS SIGN"},
    {0x2800, "BRAILLE PATTERN BLANK"},
    {0x3000, "IDEOGRAPHIC SPACE"},
    {0x3164, "HANGUL FILLER"},
    {0xFEFF, "BYTE ORDER MARK"},
    {0xFF0B, "FULLWIDTH PLUS SIGN"},
    {0xFF0D, "FULLWIDTH HYPHEN-MINUS"},
    {0xFFA0, "HALFWIDTH HANGUL FILLER"},
    {0xFFF9, "INTERLINEAR ANNOTATION ANCHOR"},
    {0xFFFA, "INTERLINEAR ANNOTATION SEPARATOR"},
    {0xFFFB, "INTERLINEAR ANNOTATION TERMINATOR"},
    {0x110BD, "KAITHI NUMBER SIGN"},
    {0x110CD, "KAITHI NUMBER SIGN ABOVE"},
    {0x13430, "EGYPTIAN HIEROGLYPH VERTICAL JOINER"},
    {0x13431, "EGYPTIAN HIEROGLYPH HORIZONTAL JOINER"},
    {0x13432, "EGYPTIAN HIEROGLYPH INSERT AT TOP START"},
    {0x13433, "EGYPTIAN HIEROGLYPH INSERT AT BOTTOM START"},
    {0x13434, "EGYPTIAN HIEROGLYPH INSERT AT TOP END"},
    {0x13435, "EGYPTIAN HIEROGLYPH INSERT AT BOTTOM END"},
    {0x13436, "EGYPTIAN HIEROGLYPH OVERLAY MIDDLE"},
    {0x13437, "EGYPTIAN HIEROGLYPH BEGIN SEGMENT"},
    {0x13438, "EGYPTIAN HIEROGLYPH END SEGMENT"},
    {0x1BCA0, "SHORTHAND FORMAT LETTER OVERLAP"},
    {0x1BCA1, "SHORTHAND FORMAT CONTINUING OVERLAP"},
    {0x1BCA2, "SHORTHAND FORMAT DOWN STEP"},
    {0x1BCA3, "SHORTHAND FORMAT UP STEP"},
    {0x1D173, "MUSICAL SYMBOL BEGIN BEAM"},
    {0x1D174, "MUSICAL SYMBOL END BEAM"},
    {0x1D175, "MUSICAL SYMBOL BEGIN TIE"},
    {0x1D176, "MUSICAL SYMBOL END TIE"},
    {0x1D177, "MUSICAL SYMBOL BEGIN SLUR"},
    {0x1D178, "MUSICAL SYMBOL END SLUR"},
    {0x1D179, "MUSICAL SYMBOL BEGIN PHRASE"},
    {0x1D17A, "MUSICAL SYMBOL END PHRASE"},
    {0xE0001, "LANGUAGE TAG"},
    {0xE007F, "CANCEL TAG"},
};

// Runs of ten digits, zero to nine, by the code point of their zero and the
// name before the digit's: every decimal digit but ASCII's, and the
// subscripts.
const Name digits[] = {
    {0x660, "ARABIC-INDIC DIGIT"},
    {0x6F0, "EXTENDED ARABIC-INDIC DIGIT"},
    {0x7C0, "NKO DIGIT"},
    {0x966, "DEVANAGARI DIGIT"},
    {0x9E6, "BENGALI DIGIT"},
    {0xA66, "GURMUKHI DIGIT"},
    {0xAE6, "GUJARATI DIGIT"},
    {0xB66, "ORIYA DIGIT"},
    {0xBE6, "TAMIL DIGIT"},
    {0xC66, "TELUGU DIGIT"},
    {0xCE6, "KANNADA DIGIT"},
    {0xD66, "MALAYALAM DIGIT"},
    {0xDE6, "SINHALA LITH DIGIT"},
    {0xE50, "THAI DIGIT"},
    {0xED0, "LAO DIGIT"},
    {0xF20, "TIBETAN DIGIT"},
    {0x1040, "MYANMAR DIGIT"},
    {0x1090, "MYANMAR SHAN DIGIT"},
    {0x17E0, "KHMER DIGIT"},
    {0x1810, "MONGOLIAN DIGIT"},
    {0x1946, "LIMBU DIGIT"},
    {0x19D0, "NEW TAI LUE DIGIT"},
    {0x1A80, "TAI THAM HORA DIGIT"},
    {0x1A90, "TAI THAM THAM DIGIT"},
    {0x1B50, "BALINESE DIGIT"},
    {0x1BB0, "SUNDANESE DIGIT"},
    {0x1C40, "LEPCHA DIGIT"},
    {0x1C50, "OL CHIKI DIGIT"},
    {0x2080, "SUBSCRIPT"},
    {0xA620, "VAI DIGIT"},
    {0xA8D0, "SAURASHTRA DIGIT"},
    {0xA900, "KAYAH LI DIGIT"},
    {0xA9D0, "JAVANESE DIGIT"},
    {0xA9F0, "MYANMAR TAI LAING DIGIT"},
    {0xAA50, "CHAM DIGIT"},
    {0xABF0, "MEETEI MAYEK DIGIT"},
    {0xFF10, "FULLWIDTH DIGIT"},
    {0x104A0, "OSMANYA DIGIT"},
    {0x10D30, "HANIFI ROHINGYA DIGIT"},
    {0x11066, "BRAHMI DIGIT"},
    {0x110F0, "SORA SOMPENG DIGIT"},
    {0x11136, "CHAKMA DIGIT"},
    {0x111D0, "SHARADA DIGIT"},
    {0x112F0, "KHUDAWADI DIGIT"},
    {0x11450, "NEWA DIGIT"},
    {0x114D0, "TIRHUTA DIGIT"},
    {0x11650, "MODI DIGIT"},
    {0x116C0, "TAKRI DIGIT"},
    {0x11730, "AHOM DIGIT"},
    {0x118E0, "WARANG CITI DIGIT"},
    {0x11950, "DIVES AKURU DIGIT"},
    {0x11C50, "BHAIKSUKI DIGIT"},
    {0x11D50, "MASARAM GONDI DIGIT"},
    {0x11DA0, "GUNJALA GONDI DIGIT"},
    {0x16A60, "MRO DIGIT"},
    {0x16AC0, "TANGSA DIGIT"},
    {0x16B50, "PAHAWH HMONG DIGIT"},
    {0x1D7CE, "MATHEMATICAL BOLD DIGIT"},
    {0x1D7D8, "MATHEMATICAL DOUBLE-STRUCK DIGIT"},
    {0x1D7E2, "MATHEMATICAL SANS-SERIF DIGIT"},
    {0x1D7EC, "MATHEMATICAL SANS-SERIF BOLD DIGIT"},
    {0x1D7F6, "MATHEMATICAL MONOSPACE DIGIT"},
    {0x1E140, "NYIAKENG PUACHUE HMONG DIGIT"},
    {0x1E2F0, "WANCHO DIGIT"},
    {0x1E950, "ADLAM DIGIT"},
    {0x1FBF0, "SEGMENTED DIGIT"},
};

// Indexed by a digit's distance from its run's zero, so the order here must stay zero to nine.
const char *const digit_names[] = {"ZERO", "ONE", "TWO",   "THREE", "FOUR",
                                   "FIVE", "SIX", "SEVEN", "EIGHT", "NINE"};

// The code point of the UTF-8 sequence at t[i], and its length; 0 where
// none starts there (a continuation byte, or a sequence that is cut,
// overlong or a surrogate's).
std::size_t decoded(const std::string &t, std::size_t i, char32_t &code) {
  // Where char is signed, a byte from 0x80 up would be negative and match none of the ranges
  // below, hence the cast.
  const auto c = static_cast<unsigned char>(t[i]);
  // The lead byte alone gives the length. 0xC0 and 0xC1 could only start overlong forms, and bytes
  // above 0xF4 only code points past U+10FFFF, so they get 0. So does ASCII, which is why a 0 from
  // here does not by itself mean malformed text.
  const std::size_t length = c >= 0xc2 && c <= 0xdf   ? 2
                             : c >= 0xe0 && c <= 0xef ? 3
                             : c >= 0xf0 && c <= 0xf4 ? 4
                                                      : 0;
  if (length == 0 || i + length > t.size()) {
    return 0;
  }
  // Keeps the lead byte's payload bits: the mask is 0x1F for two bytes, 0x0F for three and 0x07
  // for four.
  code = c & (0x7f >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(t[i + k]);
    if ((next & 0xc0) != 0x80) {
      return 0;
    }
    // Each continuation byte adds six low bits. E2 88 92 goes from 0x2 to 0x88 to 0x2212, the
    // minus sign.
    code = code << 6 | (next & 0x3f);
  }
  // The smallest code point that needs each length, indexed by that length; the first two entries
  // only fill the places of lengths 0 and 1. E0 80 80 decodes to 0, below 0x800, and is refused as
  // overlong.
  const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  const bool surrogate = code >= 0xd800 && code <= 0xdfff;
  // By now code has been written even where 0 is returned, so a caller must test the length before
  // using it.
  return code >= least[length] && code <= 0x10ffff && !surrogate ? length : 0;
}

// A code point's name where it is one of those above; else empty.
std::string name_of(char32_t code) {
  const Name *const end = std::end(names);
  // A binary search, which holds only while names stays sorted by ascending code: an entry added
  // out of order could be missed, or hide others.
  const Name *const at =
      std::lower_bound(std::begin(names), end, code,
                       [](const Name &n, char32_t c) { return n.code < c; });
  // The search gives the first entry not below code, which may be a later character or the end, so
  // both are ruled out before the name is used.
  if (at != end && at->code == code) {
    return at->name;
  }
  // Looks for the run whose ten code points include this one: U+0663 is 3 past 0x660 and becomes
  // "ARABIC-INDIC DIGIT THREE".
  const Name *const run =
      std::find_if(std::begin(digits), std::end(digits), [code](const Name &d) {
        return code >= d.code && code - d.code < 10;
      });
  if (run != std::end(digits)) {
    return std::string(run->name) + ' ' + digit_names[code - run->code];
  }
  // The first block of selectors is numbered 1 to 16, so U+FE0F is number 16.
  if (code >= 0xfe00 && code <= 0xfe0f) {
    return "VARIATION SELECTOR-" + std::to_string(code - 0xfe00 + 1);
  }
  // The second block carries the numbering on from 17, so U+E01EF is number 256.
  if (code >= 0xe0100 && code <= 0xe01ef) {
    return "VARIATION SELECTOR-" + std::to_string(code - 0xe0100 + 17);
  }
  return "";
}

// U+XXXX, at least four hexadecimal digits.
std::string code_point(char32_t code) {
  std::string hex;
  // Digits come out lowest first, so each is put in front. The loop goes on past a code of zero
  // until there are four: 0xA0 gives "00A0", while 0x110BD gives all five of its digits.
  for (; code != 0 || hex.size() < 4; code >>= 4) {
    hex.insert(hex.begin(), "0123456789ABCDEF"[code & 15]);
  }
  return "U+" + hex;
}

const char *const plain = "the input must be ASCII or UTF-8";

} // namespace

// The note starts with a space, so it can directly follow other words.
std::string named(const std::string &t) {
  for (std::size_t i = 0; i < t.size(); ++i) {
    const std::string where =
        i == 0 ? " at the start" : " after " + quote(t.substr(0, i));
    // Tested before any decoding, since 0xFF and 0xFE start no UTF-8 sequence and would be passed
    // over; the text would then be described by a later byte, such as its first NUL. A text
    // shorter than two bytes simply compares unequal.
    if (i == 0 && (t.compare(0, 2, "\xff\xfe") == 0 ||
                   t.compare(0, 2, "\xfe\xff") == 0)) {
      return std::string(" (a UTF-16 byte order mark at the start: ") + plain +
             "; iconv -f UTF-16 -t UTF-8 converts it)";
    }
    // ASCII characters in UTF-16 have a zero byte each: "1" is 31 00 or 00 31 by byte order, so
    // text without a mark is caught here.
    if (t[i] == '\0') {
      return " (a NUL byte" + where + ", as in UTF-16 text: " + plain + ")";
    }
    if (t[i] == ',' || t[i] == ';') {
      return std::string(" (a ") + (t[i] == ',' ? "comma" : "semicolon") +
             where + ": numbers must be separated by white space only)";
    }
    char32_t code = 0;
    // The scan moves one byte at a time, not by the decoded length: continuation bytes give 0 here
    // and are passed over, as are malformed ones.
    if (decoded(t, i, code) != 0) {
      // A valid character without a name here, such as an accented letter, does not end the scan;
      // a later one may still be reported.
      if (const std::string name = name_of(code); !name.empty()) {
        // For a 5 followed by U+2212 the note reads U+2212 MINUS SIGN, then "after" and the quoted
        // 5.
        std::string note = " (" + code_point(code);
        note += ' ';
        note += name;
        note += where;
        return note + ")";
      }
    }
  }
  return "";
}
