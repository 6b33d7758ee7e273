// The host's save and load states, in both encodings.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "allocation_counter.h"
#include "host/states/load_state.h"
#include "host/states/save_state.h"

namespace horizel::host {
namespace {

constexpr LWBlockIdent kOuter{LWID_('O', 'U', 'T', 'R'), "Outer"};
constexpr LWBlockIdent kInner{LWID_('I', 'N', 'N', 'R'), "Inner"};
constexpr LWBlockIdent kOther{LWID_('O', 'T', 'H', 'R'), "Other"};
constexpr LWBlockIdent kOuterList[] = {kOuter, {0, nullptr}};
constexpr LWBlockIdent kInnerList[] = {kInner, {0, nullptr}};
constexpr LWBlockIdent kOtherList[] = {kOther, {0, nullptr}};
constexpr LWBlockIdent kBothList[] = {kInner, kOther, {0, nullptr}};

constexpr IoEncoding kEncodings[] = {IoEncoding::Binary, IoEncoding::Text};
const char *name(IoEncoding e) {
  return e == IoEncoding::Binary ? "binary" : "text";
}

TEST(SaveLoadState, EveryPrimitiveRoundTrips) {
  const int8_t i1[] = {-128, 0, 127};
  const int16_t i2[] = {-32768, -1, 32767};
  const int32_t i4[] = {INT32_MIN, 256, INT32_MAX};
  const uint8_t u1[] = {0, 0x3f, 0xff};
  const uint16_t u2[] = {0, 1, 0xffff};
  const uint32_t u4[] = {0, 0x5044424c, 0xffffffffu};
  const float fp[] = {-1.5f, 3.14159274f, 1e-38f};
  const char *texts[] = {"", "plain", "say \"hi\"\\ now", "line\nbreak\ttab\x01 bell \x7f",
                         "caf\xc3\xa9 { } \"{ Fake"};
  for (IoEncoding e : kEncodings) {
    SCOPED_TRACE(name(e));
    SaveState save(e);
    const LWSaveState *s = save.record();
    EXPECT_EQ(s->ioMode, static_cast<int>(e));
    s->beginBlk(s, &kOuter, 0);
    s->writeI1(s, i1, 3);
    s->writeI2(s, i2, 3);
    s->beginBlk(s, &kInner, 1);
    EXPECT_EQ(s->depth(s), 2);
    s->writeI4(s, i4, 3);
    s->writeU1(s, u1, 3);
    s->endBlk(s);
    s->writeU2(s, u2, 3);
    s->writeU4(s, u4, 3);
    s->writeFP(s, fp, 3);
    for (const char *t : texts) s->writeStr(s, t);
    s->endBlk(s);
    EXPECT_EQ(save.depth(), 0);

    LoadState load(e, save.data());
    const LWLoadState *l = load.record();
    int8_t ri1[3] = {};
    int16_t ri2[3] = {};
    int32_t ri4[3] = {};
    uint8_t ru1[3] = {};
    uint16_t ru2[3] = {};
    uint32_t ru4[3] = {};
    float rfp[3] = {};
    ASSERT_EQ(l->findBlk(l, kOuterList), kOuter.id);
    EXPECT_EQ(l->readI1(l, ri1, 3), 3);
    EXPECT_EQ(l->readI2(l, ri2, 3), 3);
    ASSERT_EQ(l->findBlk(l, kInnerList), kInner.id);
    EXPECT_EQ(l->depth(l), 2);
    EXPECT_EQ(l->readI4(l, ri4, 3), 3);
    EXPECT_EQ(l->readU1(l, ru1, 3), 3);
    l->endBlk(l);
    EXPECT_EQ(l->readU2(l, ru2, 3), 3);
    EXPECT_EQ(l->readU4(l, ru4, 3), 3);
    EXPECT_EQ(l->readFP(l, rfp, 3), 3);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(ri1[i], i1[i]) << i;
      EXPECT_EQ(ri2[i], i2[i]) << i;
      EXPECT_EQ(ri4[i], i4[i]) << i;
      EXPECT_EQ(ru1[i], u1[i]) << i;
      EXPECT_EQ(ru2[i], u2[i]) << i;
      EXPECT_EQ(ru4[i], u4[i]) << i;
      EXPECT_EQ(rfp[i], fp[i]) << i;
    }
    for (const char *t : texts) {
      char buffer[64];
      EXPECT_EQ(l->readStr(l, buffer, sizeof buffer), static_cast<int>(std::strlen(t))) << t;
      EXPECT_STREQ(buffer, t);
    }
    l->endBlk(l);
    EXPECT_EQ(l->depth(l), 0);
  }
}

TEST(SaveState, BinaryLayoutIsBigEndianWithLengthAndLeafFlag) {
  SaveState save(IoEncoding::Binary);
  const LWSaveState *s = save.record();
  const int32_t version = 256;
  s->beginBlk(s, &kOuter, 0);
  s->writeI4(s, &version, 1);
  s->beginBlk(s, &kInner, 1);
  s->writeStr(s, "ab");
  s->endBlk(s);
  s->endBlk(s);
  const std::string expected(
      "OUTR\x00\x00\x00\x0f\x00\x00\x01\x00"
      "INNR\x80\x00\x00\x03"
      "ab\x00",
      23);
  EXPECT_EQ(save.data(), expected);
}

TEST(SaveState, TextLayoutIsOnePrimitivePerLine) {
  SaveState save(IoEncoding::Text);
  const LWSaveState *s = save.record();
  const int32_t values[] = {1, -2};
  const LWBlockIdent noToken{LWID_('P', 'D', 'L', 'B'), nullptr};
  s->beginBlk(s, &kOuter, 0);
  s->writeI4(s, values, 2);
  s->beginBlk(s, &noToken, 1);
  s->writeStr(s, "a \"b\"");
  s->endBlk(s);
  s->endBlk(s);
  EXPECT_EQ(save.data(), "{ Outer\n  1 -2\n  { PDLB\n    \"a \\\"b\\\"\"\n  }\n}\n");
}

// Outer { Other { 7 } Inner { 8 } } 9, written in the encoding under test.
std::string nestedStream(IoEncoding e) {
  SaveState save(e);
  const LWSaveState *s = save.record();
  const int32_t seven = 7, eight = 8, nine = 9;
  s->beginBlk(s, &kOuter, 0);
  s->beginBlk(s, &kOther, 0);
  s->writeI4(s, &seven, 1);
  s->endBlk(s);
  s->beginBlk(s, &kInner, 0);
  s->writeI4(s, &eight, 1);
  s->endBlk(s);
  s->endBlk(s);
  s->writeI4(s, &nine, 1);
  return save.data();
}

// A write that fails inside the host (memory runs out as the stream grows) leaves data that
// says it is incomplete, and later writes are dropped, so that what was written stays a
// prefix of what was meant. Records the host did not make are never taken for its own.
TEST(SaveState, AFailedWriteLeavesTheDataIncomplete) {
  const std::string longText(1000, 'x');
  const int32_t seven = 7;
  for (IoEncoding e : kEncodings) {
    SCOPED_TRACE(name(e));
    SaveState save(e);
    const LWSaveState *s = save.record();
    s->writeI4(s, &seven, 1);
    EXPECT_TRUE(save.complete());
    {
      test::AllocationFailure noMemory;
      s->writeStr(s, longText.c_str());
    }
    EXPECT_FALSE(save.complete());
    EXPECT_TRUE(SaveState::incomplete(s));
    const std::string afterFailure = save.data();
    s->writeI4(s, &seven, 1);
    s->beginBlk(s, &kOuter, 0);
    EXPECT_EQ(save.data(), afterFailure);
  }
  LWSaveState foreign{};
  SaveState::markIncomplete(&foreign);
  EXPECT_FALSE(SaveState::incomplete(&foreign));
}

// A find that fails inside the host is not taken for the end of the data: the state says
// the reading is incomplete, and reads after it find nothing.
TEST(LoadState, AFailedFindLeavesTheReadingIncomplete) {
  for (IoEncoding e : kEncodings) {
    SCOPED_TRACE(name(e));
    LoadState load(e, nestedStream(e));
    const LWLoadState *l = load.record();
    EXPECT_TRUE(load.complete());
    {
      test::AllocationFailure noMemory;  // entering a block records it
      EXPECT_EQ(l->findBlk(l, kOuterList), 0u);
    }
    EXPECT_FALSE(load.complete());
    EXPECT_TRUE(LoadState::incomplete(l));
    EXPECT_EQ(l->findBlk(l, kOuterList), 0u);
  }
}

TEST(LoadState, FindSkipsUnlistedBlocksAndFailsAtTheEndOfTheEnclosingBlock) {
  for (IoEncoding e : kEncodings) {
    SCOPED_TRACE(name(e));
    LoadState load(e, nestedStream(e));
    const LWLoadState *l = load.record();
    int32_t value = 0;
    ASSERT_EQ(l->findBlk(l, kOuterList), kOuter.id);
    ASSERT_EQ(l->findBlk(l, kInnerList), kInner.id);  // passes over "Other"
    EXPECT_EQ(l->readI4(l, &value, 1), 1);
    EXPECT_EQ(value, 8);
    l->endBlk(l);
    EXPECT_EQ(l->findBlk(l, kBothList), 0u);  // nothing listed is left in Outer
    l->endBlk(l);                             // after a failed find: changes nothing
    EXPECT_EQ(l->depth(l), 1);
    l->endBlk(l);  // leaves Outer
    EXPECT_EQ(l->depth(l), 0);
    EXPECT_EQ(l->readI4(l, &value, 1), 1);
    EXPECT_EQ(value, 9);
    EXPECT_EQ(l->findBlk(l, kOuterList), 0u);  // end of the stream
  }
}

TEST(LoadState, FailedFindLeavesThePassedBlocksReadable) {
  for (IoEncoding e : kEncodings) {
    SCOPED_TRACE(name(e));
    LoadState load(e, nestedStream(e));
    const LWLoadState *l = load.record();
    int32_t value = 0;
    ASSERT_EQ(l->findBlk(l, kOuterList), kOuter.id);
    EXPECT_EQ(l->findBlk(l, kOuterList), 0u);  // Outer holds no Outer
    l->endBlk(l);
    ASSERT_EQ(l->findBlk(l, kOtherList), kOther.id);
    EXPECT_EQ(l->readI4(l, &value, 1), 1);
    EXPECT_EQ(value, 7);
    // Reads stop at the end of the block.
    EXPECT_EQ(l->readI4(l, &value, 1), 0);
    l->endBlk(l);
    ASSERT_EQ(l->findBlk(l, kInnerList), kInner.id);
    l->endBlk(l);
  }
}

TEST(LoadState, ReadsStopAtTheBlockEndAndEndBlkSkipsTheRest) {
  for (IoEncoding e : kEncodings) {
    SCOPED_TRACE(name(e));
    SaveState save(e);
    const LWSaveState *s = save.record();
    const int32_t values[] = {1, 2, 3};
    const int32_t after = 4;
    s->beginBlk(s, &kInner, 0);
    s->writeI4(s, values, 3);
    s->writeStr(s, "unread");
    s->endBlk(s);
    s->writeI4(s, &after, 1);

    LoadState load(e, save.data());
    const LWLoadState *l = load.record();
    int32_t read[5] = {};
    ASSERT_EQ(l->findBlk(l, kInnerList), kInner.id);
    EXPECT_EQ(l->readI4(l, read, 2), 2);
    l->endBlk(l);  // skips the third value and the text
    EXPECT_EQ(l->readI4(l, read, 5), 1);
    EXPECT_EQ(read[0], 4);
  }
}

// Text encoding: what a reader passes over of the values. The rest of a line it read from,
// and values a find passes over, are not read whole; a line read in several reads, and whole
// lines at the end of a block, are.
TEST(LoadState, ValuesPassedOverInTheTextEncoding) {
  struct Case {
    const char *stream;
    int firstRead, secondRead;  // I4 values read in the block, before and after a find
    bool findInner;             // whether a find of Inner goes between the two reads
    const char *problem;
  };
  const Case cases[] = {
      {"{ Outer\n  1 2\n}\n", 1, 1, false, ""},
      {"{ Outer\n  1 2\n  3\n}\n", 2, 0, false, ""},
      {"{ Outer\n  1 2\n}\n", 1, 0, false, "line 2 of the data: \"2\" in block Outer left unread"},
      {"{ Outer\n  1 \"x\"\n}\n", 1, 0, false,
       "line 2 of the data: text \"x\" in block Outer left unread"},
      {"{ Outer\n  1\n  { Inner\n  }\n}\n", 1, 0, true, ""},
      {"{ Outer\n  1\n  2\n  { Inner\n  }\n}\n", 1, 0, true,
       "line 3 of the data: \"2\" in block Outer left unread"},
      {"{ Outer\n  1\n  { Other\n  }\n  2\n  { Inner\n  }\n}\n", 1, 0, true,
       "line 5 of the data: \"2\" in block Outer left unread"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case &c = cases[i];
    SCOPED_TRACE(c.stream);
    LoadState load(IoEncoding::Text, c.stream);
    const LWLoadState *l = load.record();
    int32_t values[4] = {};
    ASSERT_EQ(l->findBlk(l, kOuterList), kOuter.id);
    EXPECT_EQ(l->readI4(l, values, c.firstRead), c.firstRead);
    if (c.findInner) {
      EXPECT_EQ(l->findBlk(l, kInnerList), kInner.id);
      l->endBlk(l);
    }
    if (c.secondRead) {
      EXPECT_EQ(l->readI4(l, values, c.secondRead), c.secondRead);
    }
    l->endBlk(l);
    EXPECT_EQ(load.problem(), c.problem);
  }
}

TEST(LoadState, StringsAreTruncatedToTheBufferAndAlwaysTerminated) {
  for (IoEncoding e : kEncodings) {
    SCOPED_TRACE(name(e));
    SaveState save(e);
    save.record()->writeStr(save.record(), "abcdefgh");
    save.record()->writeStr(save.record(), "next");
    LoadState load(e, save.data());
    const LWLoadState *l = load.record();
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(l->readStr(l, buffer, 4), 3);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(buffer[4], 'x');
    EXPECT_EQ(l->readStr(l, buffer, 8), 4);
    EXPECT_STREQ(buffer, "next");
    EXPECT_EQ(l->readStr(l, buffer, 8), -1);  // no more text
    EXPECT_EQ(l->readStr(l, buffer, 0), -1);
  }
}

TEST(LoadState, LeafBlocksHoldNoBlocks) {
  SaveState save(IoEncoding::Binary);
  const LWSaveState *s = save.record();
  s->beginBlk(s, &kOuter, 1);
  s->beginBlk(s, &kInner, 0);  // written anyway; a reader must not look for it
  s->endBlk(s);
  s->endBlk(s);
  LoadState load(IoEncoding::Binary, save.data());
  const LWLoadState *l = load.record();
  ASSERT_EQ(l->findBlk(l, kOuterList), kOuter.id);
  EXPECT_EQ(l->findBlk(l, kInnerList), 0u);
}

// Malformed streams read as absent data, and what follows a bad value stays readable.
TEST(LoadState, MalformedStreamsReadAsAbsentData) {
  struct Case {
    IoEncoding encoding;
    std::string stream;
    int values;     // I4 values a read of 4 delivers at the start
    bool findsAny;  // whether a find for Inner succeeds after that
  };
  const Case cases[] = {
      // A header whose length runs past the stream.
      {IoEncoding::Binary, std::string("INNR\x00\x00\x00\x09\x00\x00\x00\x01", 12), 3, false},
      // A value cut short.
      {IoEncoding::Binary, std::string("\x00\x00\x00\x01\x00\x00", 6), 1, false},
      {IoEncoding::Text, "1 2 x 4\n", 2, false},
      {IoEncoding::Text, "1 99999999999\n", 1, false},
      {IoEncoding::Text, "} 5\n", 0, false},  // a brace that closes nothing
      {IoEncoding::Text, "\"open\n{ Inner\n 1\n", 0, true},
      {IoEncoding::Text, "{ Inner\n  7\n", 0, true},  // never closed
      {IoEncoding::Text, "1 2 24", 2, false},         // the last number may be cut short
      {IoEncoding::Text, "1\n{ Inn", 1, false},       // so may the last block name
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const Case &c = cases[i];
    LoadState load(c.encoding, c.stream);
    const LWLoadState *l = load.record();
    int32_t values[4] = {};
    EXPECT_EQ(l->readI4(l, values, 4), c.values);
    EXPECT_EQ(l->findBlk(l, kInnerList) != 0, c.findsAny);
  }
}

TEST(LoadState, BadEscapesAndUnterminatedTextReadAsNoText) {
  const char *streams[] = {"\"bad \\q escape\"", "\"no end", "\"nul \\x00\"", "\"short \\x4\"",
                           "word"};
  for (const char *stream : streams) {
    LoadState load(IoEncoding::Text, stream);
    char buffer[32] = "kept";
    EXPECT_EQ(load.record()->readStr(load.record(), buffer, sizeof buffer), -1) << stream;
    EXPECT_STREQ(buffer, "kept") << stream;
  }
  // Binary text must end with its NUL inside the block.
  LoadState load(IoEncoding::Binary, std::string("abc", 3));
  char buffer[8] = "kept";
  EXPECT_EQ(load.record()->readStr(load.record(), buffer, sizeof buffer), -1);
  EXPECT_STREQ(buffer, "kept");
}

// Random streams: every primitive called many times never reads out of bounds (this is
// what the sanitizer build checks) and the depth always matches the finds.
TEST(LoadState, RandomStreamsAreReadSafely) {
  const LWBlockIdent list[] = {kOuter, kInner, kOther, {0, nullptr}};
  for (IoEncoding e : kEncodings) {
    std::mt19937 rng(1234);
    std::string valid = nestedStream(e);
    for (int trial = 0; trial < 400; ++trial) {
      std::string stream = valid;
      for (int k = 0; k < 3; ++k) stream[rng() % stream.size()] = static_cast<char>(rng() & 0xff);
      stream.resize(rng() % (stream.size() + 1));
      LoadState load(e, stream);
      const LWLoadState *l = load.record();
      int entered = 0;
      for (int step = 0; step < 40; ++step) {
        int32_t v[4];
        char text[8];
        switch (rng() % 4) {
          case 0:
            EXPECT_LE(l->readI4(l, v, 4), 4);
            break;
          case 1:
            EXPECT_LT(l->readStr(l, text, sizeof text), 8);
            break;
          case 2:
            if (l->findBlk(l, list)) ++entered;
            break;
          default:
            if (entered > 0 && l->depth(l) == entered) {
              l->endBlk(l);
              entered = l->depth(l);
            }
        }
        EXPECT_EQ(l->depth(l), entered);
      }
    }
  }
}

}  // namespace
}  // namespace horizel::host
