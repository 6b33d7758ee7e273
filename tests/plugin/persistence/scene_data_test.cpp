// Saving and loading plane instances in the scene data block format.
#include "persistence/scene_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "host/states/load_state.h"
#include "host/states/save_state.h"
#include "persistence_support.h"

namespace horizel {
namespace {

using host::IoEncoding;
using host::LoadState;
using host::SaveState;
using test::kBothEncodings;

// The records every saved plane has held, in this order, since the compositing settings came.
// A setting added later comes after them.
const char *const kStoredKeys[] = {"altitude",
                                   "cast_shadow",
                                   "fog_flag",
                                   "fog_scale",
                                   "refl_blur",
                                   "refl_blur_sample",
                                   "tran_blur",
                                   "tran_blur_sample",
                                   "enhance_aa",
                                   "color",
                                   "Kd",
                                   "Ks",
                                   "gloss",
                                   "Kl",
                                   "Kr",
                                   "Kt",
                                   "c_spec",
                                   "c_tran",
                                   "eta",
                                   "bump",
                                   "shadow_catcher",
                                   "fade_start",
                                   "fade_end",
                                   "ground_projection",
                                   "projection_height",
                                   "projection_centre",
                                   "projection_x",
                                   "projection_z"};
// Earlier builds, each knowing the records up to a point: without the compositing settings
// the first twenty, without the ground projection the first twenty-three.
struct EarlierBuild {
  const char *name;
  // Counts from the front of the record order: 20 ends with "bump" and 23 ends with "fade_end", so
  // a build never knows a record without knowing those before it.
  size_t records;
};
constexpr EarlierBuild kEarlierBuilds[] = {{"without the compositing settings", 20},
                                           {"without the ground projection", 23}};

// The keys of the table's records, in the order they are written.
std::vector<std::string> recordKeys() {
  std::vector<std::string> keys;
  // kRecordOrder holds positions in kSettings, so the order in the stream is kept apart from the
  // order of the table's rows. Code that walks records must go through it, and a position in one
  // is not a position in the other.
  for (uint8_t index : kRecordOrder) keys.push_back(kSettings[index].name);
  return keys;
}

// The name of the i-th channel, for messages.
const char *channelName(size_t i) {
  // The index counts channels, not table rows. The callers use the same index for
  // test::channelsOf, so both lists must run in the same order for a message to name the right
  // channel.
  return test::channelRows()[i]->name;
}

TEST(SceneData, SavedInstanceHoldsTheVersionAndItsRecordsInTableOrder) {
  test::PlaneFixture fx;
  PlaneInstance *plane = fx.make();
  // The entry with a zero ID ends the list that findBlk searches.
  const LWBlockIdent library[] = {kParameterLibraryBlock, {0, nullptr}};
  const LWBlockIdent record[] = {kParameterRecordBlock, {0, nullptr}};
  for (IoEncoding e : kBothEncodings) {
    SCOPED_TRACE(test::encodingName(e));
    LoadState load(e, test::saveInstanceTo(plane, e));
    const LWLoadState *l = load.record();
    int32_t version = 0, count = 0;
    ASSERT_EQ(l->readI4(l, &version, 1), 1);
    // The literal pins the stored number. Comparing with kSceneDataVersion instead would let a
    // changed constant pass, although planes already saved carry 256.
    EXPECT_EQ(version, 256);
    ASSERT_EQ(l->findBlk(l, library), kParameterLibraryId);
    ASSERT_EQ(l->readI4(l, &count, 1), 1);
    EXPECT_EQ(count, static_cast<int32_t>(kSettingCount));
    const std::vector<std::string> keys = recordKeys();
    // At least the known keys, not exactly them: a new setting may lengthen the list, while the
    // loop below holds the first 28 to their names and places.
    ASSERT_GE(keys.size(), std::size(kStoredKeys));
    for (size_t i = 0; i < keys.size(); ++i) {
      if (i < std::size(kStoredKeys)) {
        EXPECT_EQ(keys[i], kStoredKeys[i]);
      }
      ASSERT_EQ(l->findBlk(l, record), kParameterRecordId) << keys[i];
      char read[64] = {};
      EXPECT_GT(l->readStr(l, read, sizeof read), 0);
      EXPECT_EQ(read, keys[i]);
      // Only the key has been read by now. Leaving the block passes over the tag and the value, so
      // that the next find starts at the following record and not inside this one.
      l->endBlk(l);
    }
    EXPECT_EQ(l->findBlk(l, record), 0u);  // nothing after the last record
  }
}

// What an earlier build writes: the same records, its first `records`.
std::string saveEarlierRecords(PlaneInstance *p, IoEncoding e, size_t records) {
  SaveState save(e);
  const int32_t version = kSceneDataVersion;
  save.record()->writeI4(save.record(), &version, 1);
  ParameterTable table = parameterTable(*p);
  // The table is in record order, so a smaller count gives the stream of a build that had only
  // those rows. The format version stays the same, which is what lets either build read the
  // other's planes.
  writeParameterBlock(save.record(), table.data(), records);
  return save.data();
}

TEST(SceneData, StreamsWithAndWithoutTheLaterRecordsLoadInEitherBuild) {
  test::PlaneFixture fx;
  const std::vector<LWImageID> images = {fx.addImage("Tiles")};
  for (const EarlierBuild &earlier : kEarlierBuilds)
    for (IoEncoding e : kBothEncodings) {
      SCOPED_TRACE(std::string(earlier.name) + ", " + test::encodingName(e));
      PlaneInstance *source = fx.make();
      // Random values set the source apart from a new plane, so that a record that failed to load
      // shows up as a difference.
      fx.randomize(*source, 5, images);

      // 1. An earlier stream loads everything it holds; the later settings keep their defaults.
      PlaneInstance *fromEarlier = fx.make();
      test::loadInstanceFrom(fromEarlier, e, saveEarlierRecords(source, e, earlier.records));
      // What both directions should give: the source's values for the records the earlier build
      // knows, and a new plane's defaults for the rest. With 20 records, the settings from
      // "shadow_catcher" on fall back to their defaults.
      test::PlainSettings expected = test::plainOf(*source);
      const test::PlainSettings defaults = test::plainOf(*fx.make());
      for (size_t n = earlier.records; n < kSettingCount; ++n) {
        const SettingRow &row = kSettings[kRecordOrder[n]];
        // The expectation built here covers plain settings only. A channel among the later records
        // would need its default content compared as well, so the test stops here if one is added.
        ASSERT_FALSE(row.isChannel()) << row.name;
        expected[row.name] = defaults.values[kRecordOrder[n]];
      }
      EXPECT_EQ(test::plainOf(*fromEarlier), expected);

      // 2. An earlier build, which knows only its first rows, skips the later records
      // and reads every other setting and channel, down to the end of the block.
      PlaneInstance *inEarlierBuild = fx.make();
      // Now the other direction: the stream holds every record, but the reader is given only the
      // first rows of the table to match keys against.
      LoadState load(e, test::saveInstanceTo(source, e));
      const LWLoadState *l = load.record();
      int32_t version = 0;
      // readParameterBlock starts at the parameter block, so the version in front of it has to be
      // read first.
      ASSERT_EQ(l->readI4(l, &version, 1), 1);
      ParameterTable table = parameterTable(*inEarlierBuild);
      readParameterBlock(l, table.data(), earlier.records);
      // Each block that was entered has been left again, including those of the skipped records.
      // An unbalanced skip would leave the host reading at the wrong level.
      EXPECT_EQ(load.depth(), 0);
      EXPECT_EQ(test::plainOf(*inEarlierBuild), expected);
      // All channels are among the first twenty records, as the check above makes sure for the
      // later ones, so even the oldest build must read every one of them in full.
      auto a = test::channelsOf(*source), b = test::channelsOf(*inEarlierBuild);
      for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(test::contentOf(*b[i]), test::contentOf(*a[i])) << channelName(i);
    }
}

TEST(SceneData, AltitudeIsStoredAsBigEndianIeeeBytes) {
  test::PlaneFixture fx;
  PlaneInstance *plane = fx.make();
  plane->altitude = 1.0;
  std::string bytes = test::saveInstanceTo(plane, IoEncoding::Binary);
  // The length is given because the text contains null bytes, at which a plain C string would end.
  // It is 9 bytes for the key with its terminator, 4 for the tag and 8 for the number: 1.0 is 3F
  // F0 followed by six zero bytes, highest byte first on any machine.
  const std::string record("altitude\0PDBL\x3f\xf0\0\0\0\0\0\0", 21);
  EXPECT_NE(bytes.find(record), std::string::npos);

  PlaneInstance *fresh = fx.make();
  test::loadInstanceFrom(fresh, IoEncoding::Binary, bytes);
  EXPECT_EQ(fresh->altitude, 1.0);
}

// Writes the instance's records with the table in the given order.
std::string saveWithTable(PlaneInstance *p, IoEncoding e, bool reversed) {
  SaveState save(e);
  const int32_t version = kSceneDataVersion;
  save.record()->writeI4(save.record(), &version, 1);
  ParameterTable table = parameterTable(*p);
  // Reversing moves whole rows, each with its key, tag and target, so only the order in the stream
  // changes. A reader that matched records by position would put values into the wrong settings.
  if (reversed) std::reverse(table.begin(), table.end());
  writeParameterBlock(save.record(), table.data(), table.size());
  return save.data();
}

TEST(SceneData, RecordsInReverseOrderLoadTheSame) {
  test::PlaneFixture fx;
  const std::vector<LWImageID> images = {fx.addImage("Tiles"), fx.addImage("Marble")};
  for (IoEncoding e : kBothEncodings) {
    SCOPED_TRACE(test::encodingName(e));
    PlaneInstance *source = fx.make();
    fx.randomize(*source, 7, images);
    PlaneInstance *inOrder = fx.make();
    PlaneInstance *reversed = fx.make();
    test::loadInstanceFrom(inOrder, e, saveWithTable(source, e, false));
    test::loadInstanceFrom(reversed, e, saveWithTable(source, e, true));
    // Comparing with the source as well as with the other load matters: two loads that both read
    // nothing would agree with each other.
    EXPECT_EQ(test::plainOf(*reversed), test::plainOf(*source));
    EXPECT_EQ(test::plainOf(*reversed), test::plainOf(*inOrder));
    auto a = test::channelsOf(*source), b = test::channelsOf(*reversed);
    for (size_t i = 0; i < a.size(); ++i)
      EXPECT_EQ(test::contentOf(*b[i]), test::contentOf(*a[i])) << channelName(i);
  }
}

TEST(SceneData, OtherVersionsLoadNothingAndReportSuccess) {
  test::PlaneFixture fx;
  PlaneInstance *source = fx.make();
  fx.randomize(*source, 3, {});
  const test::PlainSettings defaults = test::plainOf(*fx.make());
  for (IoEncoding e : kBothEncodings) {
    // The numbers directly below and above the current 256, so that a check for only older or only
    // newer versions would fail.
    for (int32_t version : {255, 257}) {
      SCOPED_TRACE(std::string(test::encodingName(e)) + " " + std::to_string(version));
      SaveState save(e);
      save.record()->writeI4(save.record(), &version, 1);
      ParameterTable table = parameterTable(*source);
      // A complete and valid block follows the foreign version. Nothing but the version can
      // therefore be the reason that the target stays at its defaults.
      writeParameterBlock(save.record(), table.data(), table.size());
      PlaneInstance *target = fx.make();
      const test::ChannelContent colorBefore = test::contentOf(*target->color);
      test::loadInstanceFrom(target, e, save.data());  // expects a null error
      EXPECT_EQ(test::plainOf(*target), defaults);
      EXPECT_EQ(test::contentOf(*target->color), colorBefore);
    }
  }
}

// A block with the given records, each (key, tag, altitude-like double or int value).
struct RawRecord {
  std::string key;
  uint32_t tag;
  double number;
};
// The count is written as given and not taken from the list, so a caller can announce more records
// than follow. Any tag other than kTagInteger gets its number as a double, which is how a channel
// key or an integer key comes to hold the wrong kind.
std::string rawStream(IoEncoding e, int32_t count, const std::vector<RawRecord> &records) {
  SaveState save(e);
  const LWSaveState *s = save.record();
  const int32_t version = kSceneDataVersion;
  s->writeI4(s, &version, 1);
  s->beginBlk(s, &kParameterLibraryBlock, 0);
  s->writeI4(s, &count, 1);
  for (const RawRecord &r : records) {
    s->beginBlk(s, &kParameterRecordBlock, 0);
    s->writeStr(s, r.key.c_str());
    s->writeU4(s, &r.tag, 1);
    if (r.tag == kTagInteger) {
      int32_t v = static_cast<int32_t>(r.number);
      s->writeI4(s, &v, 1);
    } else {
      writeDoubles(s, &r.number, 1);
    }
    s->endBlk(s);
  }
  s->endBlk(s);
  return save.data();
}

TEST(SceneData, RecordsWithAnUnknownKeyOrTagAreSkippedWhole) {
  const RawRecord skipped[] = {
      {"altitude", kTagInteger, 5},            // right key, wrong kind
      {"Altitude", kTagDouble, 5},             // key differs in case
      {"altitude ", kTagDouble, 5},            // trailing space
      {std::string(600, 'a'), kTagDouble, 5},  // longer than the key buffer
      {"cast_shadow", kTagDouble, 5},          // integer setting stored as a double
      {"color", kTagDouble, 5},                // channel stored as a double
  };
  test::PlaneFixture fx;
  for (IoEncoding e : kBothEncodings) {
    for (size_t i = 0; i < std::size(skipped); ++i) {
      SCOPED_TRACE(std::string(test::encodingName(e)) + " case " + std::to_string(i));
      // A new plane for each case keeps the 0.25 loaded by the case before from passing for this
      // one's.
      PlaneInstance *plane = fx.make();
      const test::PlainSettings before = test::plainOf(*plane);
      const test::ChannelContent colorBefore = test::contentOf(*plane->color);
      // The record after the skipped one is still read.
      test::loadInstanceFrom(plane, e,
                             rawStream(e, 2, {skipped[i], {"fog_scale", kTagDouble, 0.25}}));
      test::PlainSettings expected = before;
      expected["fog_scale"] = 0.25;
      // All plain settings are compared, so a skipped record's 5 would be noticed in whichever
      // setting it landed, as would a reader that lost its place and missed "fog_scale".
      EXPECT_EQ(test::plainOf(*plane), expected);
      EXPECT_EQ(test::contentOf(*plane->color), colorBefore);
    }
  }
}

TEST(SceneData, UnknownRecordsAmongKnownOnesAreSkippedWithWhatTheyHold) {
  test::PlaneFixture fx;
  const std::vector<LWImageID> images = {fx.addImage("Tiles"), fx.addImage("Marble")};
  PlaneInstance *source = fx.make();
  fx.randomize(*source, 9, images);
  // A record of a later build may hold a whole channel block, with its nested blocks.
  PlaneInstance *other = fx.make();
  fx.texture(*other->color, 2);
  // A channel row points to a channel pointer, not to the channel itself, so this variable has to
  // live until the rows are written.
  SurfaceChannel *futureChannel = other->color;
  double futureNumbers[2] = {4.0, -1.0};
  ParameterTable table = parameterTable(*source);
  // Copied into a vector so that rows can be inserted. The copies still point at the source's
  // settings.
  std::vector<ParameterBinding> rows(table.begin(), table.end());
  rows.insert(rows.begin() + 1, {"future_channel", kTagChannel, &futureChannel, 1});
  // The unknown rows stand near the front, in the middle and at the end. Position 12 already
  // counts the row inserted above, so this one falls between "Kd" and "Ks". Its two numbers also
  // check that a record longer than a single value is skipped to its end.
  rows.insert(rows.begin() + 12, {"future_numbers", kTagDouble, futureNumbers, 2});
  rows.push_back({"future_flag", kTagInteger, &source->cast_shadow, 1});
  for (IoEncoding e : kBothEncodings) {
    SCOPED_TRACE(test::encodingName(e));
    SaveState save(e);
    const int32_t version = kSceneDataVersion;
    save.record()->writeI4(save.record(), &version, 1);
    writeParameterBlock(save.record(), rows.data(), rows.size());
    PlaneInstance *loaded = fx.make();
    test::loadInstanceFrom(loaded, e, save.data());
    EXPECT_EQ(test::plainOf(*loaded), test::plainOf(*source));
    auto a = test::channelsOf(*source), b = test::channelsOf(*loaded);
    for (size_t i = 0; i < a.size(); ++i)
      EXPECT_EQ(test::contentOf(*b[i]), test::contentOf(*a[i])) << channelName(i);
  }
}

TEST(SceneData, ARecordReadTwiceKeepsTheLaterValue) {
  test::PlaneFixture fx;
  PlaneInstance *plane = fx.make();
  // The number is read as 2 and then as -3. Nothing marks a key as already read, so the second
  // record simply overwrites the first.
  test::loadInstanceFrom(
      plane, IoEncoding::Text,
      rawStream(IoEncoding::Text, 2, {{"altitude", kTagDouble, 2}, {"altitude", kTagDouble, -3}}));
  EXPECT_EQ(plane->altitude, -3.0);
}

// Counts the finds a reader makes, passing them on to the real load state.
uint32_t (*realFind)(const LWLoadState *, const LWBlockIdent *) = nullptr;
// Reset before each load, since the count would otherwise run on from one encoding to the next.
int findCount = 0;
// The load state calls plain functions, which cannot capture anything, so the real function and
// the count are kept outside.
uint32_t countingFind(const LWLoadState *state, const LWBlockIdent *list) {
  ++findCount;
  return realFind(state, list);
}

TEST(SceneData, AnOverstatedRecordCountStopsAtTheFirstMissingRecord) {
  test::PlaneFixture fx;
  for (IoEncoding e : kBothEncodings) {
    SCOPED_TRACE(test::encodingName(e));
    PlaneInstance *plane = fx.make();
    LoadState load(
        e,
        rawStream(e, 1000000, {{"altitude", kTagDouble, 2}, {"refl_blur_sample", kTagInteger, 9}}));
    // A copy of the record, so that its find can be replaced while the state's own record stays as
    // it is. Both read the same stream, which is why the depth can be asked of the original
    // afterwards.
    LWLoadState counted = *load.record();
    // Kept before the replacement below. Taken after it, countingFind would call itself without
    // end.
    realFind = counted.findBlk;
    counted.findBlk = countingFind;
    findCount = 0;
    // Called directly, not through test::loadInstanceFrom, so that the reader gets the counting
    // copy.
    loadPlane(*plane, &counted);
    EXPECT_EQ(plane->altitude, 2.0);
    EXPECT_EQ(plane->refl_blur_sample, 9);
    // "PDLB", the two records, and one find that meets the end of the block.
    EXPECT_EQ(findCount, 4);
    EXPECT_EQ(load.depth(), 0);
  }
}

TEST(SceneData, ADoubleCutShortKeepsItsValue) {
  for (IoEncoding e : kBothEncodings) {
    SCOPED_TRACE(test::encodingName(e));
    SaveState save(e);
    // The first eight bytes are 2.0 and the last four are the upper half of 3.0. Two values are
    // asked for, but only one is there whole.
    const uint8_t bytes[12] = {0x40, 0x00, 0, 0, 0, 0, 0, 0, 0x40, 0x08, 0, 0};
    save.record()->writeU1(save.record(), bytes, 12);
    LoadState load(e, save.data());
    double values[2] = {7.0, 7.0};
    // The result counts whole values only. The half-read second number must not reach its target,
    // which keeps the 7.0 it had.
    EXPECT_EQ(readDoubles(load.record(), values, 2), 1);
    EXPECT_EQ(values[0], 2.0);
    EXPECT_EQ(values[1], 7.0);
  }
}

TEST(SceneData, EverySettingRoundTripsInBothEncodings) {
  test::PlaneFixture fx;
  const std::vector<LWImageID> images = {fx.addImage("Tiles"), fx.addImage("Marble"),
                                         fx.addImage("Grass")};
  // Never randomized, so it stands for the defaults throughout. The ASSERT_NE checks below compare
  // the source with it: a setting that happened to hold its default would round-trip even if it
  // were never saved.
  PlaneInstance *fresh = fx.make();
  for (IoEncoding e : kBothEncodings) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE(std::string(test::encodingName(e)) + " seed " + std::to_string(seed));
      PlaneInstance *source = fx.make();
      fx.randomize(*source, seed, images);
      const std::string saved = test::saveInstanceTo(source, e);
      PlaneInstance *loaded = fx.make();
      test::loadInstanceFrom(loaded, e, saved);
      // Every setting of the table, each at another value than a new plane's.
      for (const SettingRow &row : kSettings) {
        if (row.isChannel()) {
          const test::ChannelContent stored = test::contentOf(*(source->*row.member.channel));
          ASSERT_NE(stored, test::contentOf(*(fresh->*row.member.channel))) << row.name;
          EXPECT_EQ(test::contentOf(*(loaded->*row.member.channel)), stored) << row.name;
        } else {
          ASSERT_NE(test::plainValue(*source, row), test::plainValue(*fresh, row)) << row.name;
          EXPECT_EQ(test::plainValue(*loaded, row), test::plainValue(*source, row)) << row.name;
        }
      }
      // Saving the loaded plane must give the same bytes again, which also covers whatever the
      // comparisons above do not look at.
      EXPECT_EQ(test::saveInstanceTo(loaded, e), saved);
    }
  }
}

// Where each record's bytes lie in a stream: from its key to the next record's key.
std::vector<std::pair<size_t, size_t>> recordSpans(const std::string &stream, IoEncoding e) {
  std::vector<size_t> starts;
  size_t from = 0;
  for (const std::string &key : recordKeys()) {
    // The terminator or the quotes are part of the search, so that "refl_blur" is not found at the
    // start of "refl_blur_sample".
    std::string needle =
        e == IoEncoding::Binary ? std::string(key) + '\0' : '"' + std::string(key) + '"';
    size_t at = stream.find(needle, from);
    starts.push_back(at);
    // Each search goes on behind the key before it, which works because the keys are taken in the
    // order they are written. The stream must be whole, so that every key is found.
    from = at + 1;
  }
  std::vector<std::pair<size_t, size_t>> spans;
  // A span starts at the key, so the opening of a record's block belongs to the span before it,
  // and the last span runs to the end of the stream. The version, the count and the first opening
  // lie in no span: damage there excuses no setting.
  for (size_t i = 0; i < starts.size(); ++i)
    spans.push_back({starts[i], i + 1 < starts.size() ? starts[i + 1] : stream.size()});
  return spans;
}

// Each setting after loading a damaged stream is as before loading or as stored, unless the
// damage lies inside that setting's own record. `spans` are the records' in stored order.
void expectBeforeOrStored(PlaneInstance *loaded, const test::PlainSettings &before,
                          const std::vector<test::ChannelContent> &channelsBefore,
                          PlaneInstance *stored,
                          const std::vector<std::pair<size_t, size_t>> &spans, size_t damagedAt,
                          const std::string &trace) {
  const test::PlainSettings now = test::plainOf(*loaded), want = test::plainOf(*stored);
  // The end is not part of the span, so a position equal to the stream's size lies in no record at
  // all.
  auto inSpan = [&](size_t record) {
    return damagedAt >= spans[record].first && damagedAt < spans[record].second;
  };
  size_t channel = 0;
  for (size_t n = 0; n < kSettingCount; ++n) {
    const size_t index = kRecordOrder[n];
    const SettingRow &row = kSettings[index];
    if (row.isChannel()) {
      // Counted before the span check, because channelsBefore holds every channel. Advancing only
      // for the channels that are compared would pair all later ones with the wrong entry.
      const size_t i = channel++;
      if (inSpan(n)) continue;
      const test::ChannelContent c = test::contentOf(*(loaded->*row.member.channel));
      EXPECT_TRUE(c.values == channelsBefore[i].values ||
                  c.values == test::contentOf(*(stored->*row.member.channel)).values)
          << trace << " " << row.name;
      continue;
    }
    if (inSpan(n)) continue;
    // The values lie in the order of kSettings, so they are found by the table index and not by
    // the record's place n.
    const double value = now.values[index];
    EXPECT_TRUE(value == before.values[index] || value == want.values[index])
        << trace << " " << row.name;
  }
}

TEST(SceneData, DamagedStreamsLoadSafely) {
  test::PlaneFixture fx;
  const std::vector<LWImageID> images = {fx.addImage("Tiles")};
  PlaneInstance *stored = fx.make();
  fx.randomize(*stored, 11, images);
  // Never loaded into: it only supplies the defaults that damaged planes may keep.
  PlaneInstance *target = fx.make();
  const test::PlainSettings defaults = test::plainOf(*target);
  std::vector<test::ChannelContent> channelDefaults;
  for (SurfaceChannel *c : test::channelsOf(*target))
    channelDefaults.push_back(test::contentOf(*c));

  for (IoEncoding e : kBothEncodings) {
    const std::string saved = test::saveInstanceTo(stored, e);
    const auto spans = recordSpans(saved, e);
    // Every length from an empty stream to one byte short of the whole, so the end falls inside
    // every key, tag and number once.
    for (size_t cut = 0; cut < saved.size(); ++cut) {
      PlaneInstance *plane = fx.make();
      test::loadInstanceFrom(plane, e, saved.substr(0, cut));
      // Every record before the cut is whole. In the text encoding, which carries no
      // lengths, a channel cut inside its own block may keep what the host read of it.
      expectBeforeOrStored(plane, defaults, channelDefaults, stored, spans,
                           e == IoEncoding::Text ? cut : saved.size(),
                           std::string(test::encodingName(e)) + " cut at " + std::to_string(cut));
      // A plane is made for every byte of the stream, so each is given back at once instead of
      // piling up until the fixture ends.
      fx.destroy(plane);
    }
    for (size_t at = 0; at < saved.size(); ++at) {
      std::string damaged = saved;
      // The mask is not zero, so every byte really changes: a zero byte becomes 0x5a and a 'P'
      // becomes a line feed. This reaches keys, tags, lengths and numbers alike.
      damaged[at] = static_cast<char>(damaged[at] ^ 0x5a);
      PlaneInstance *plane = fx.make();
      test::loadInstanceFrom(plane, e, damaged);
      // A changed byte may turn a number into another valid one, so here the damaged record is
      // excused in both encodings, and every other setting must still hold its default or its
      // stored value.
      expectBeforeOrStored(plane, defaults, channelDefaults, stored, spans, at,
                           std::string(test::encodingName(e)) + " flip at " + std::to_string(at));
      fx.destroy(plane);
    }
  }
}

}  // namespace
}  // namespace horizel
