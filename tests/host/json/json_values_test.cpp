// The value reader at the edges of what it accepts (its faults are in
// tests/host/scene_file/scene_file_faults_test.cpp, as a file reports them).
#include "host/json/json_values.h"

#include <gtest/gtest.h>

#include <cmath>

#include "host/json/scene_error.h"

namespace horizel::host {
namespace {

using nlohmann::json;

TEST(JsonValues, AcceptsValuesAtTheEdges) {
  json doc = json::parse(R"({"lo": 0.1, "hi": 179, "whole": 16.0, "one": 1, "zero": 0,
                            "yes": true, "single": 2, "word": "spot", "keys": [[0, 1]]})");
  JsonObject o = JsonValue(doc, "").object(
      {"lo", "hi", "whole", "one", "zero", "yes", "single", "word", "keys"});
  EXPECT_EQ(o["lo"].number(0.1, 179), 0.1);
  EXPECT_EQ(o["hi"].number(0.1, 179), 179);
  EXPECT_EQ(o["whole"].wholeNumber(1, 16), 16);
  EXPECT_TRUE(o["one"].checkBox());
  EXPECT_FALSE(o["zero"].checkBox());
  EXPECT_TRUE(o["yes"].checkBox());
  EXPECT_THROW(o["one"].boolean(), SceneError);  // only a check box takes 1 for true
  EXPECT_EQ(o["single"].numberOrTriple(), (Vec3{2, 2, 2}));
  EXPECT_EQ(o["word"].word({"point", "spot"}), 1u);
  JsonValue key = o["keys"].nonEmptyList("keys")[0];
  EXPECT_EQ(key.path(), "keys[0]");
  EXPECT_EQ(key.tuple("[time, value]", 2, 2)[1].number(), 1);
}

TEST(JsonValues, NumbersMadeInCodeMustBeFinite) {
  // Text cannot hold one (the parser refuses it), but a document built in code can.
  json nan = std::nan("");
  try {
    JsonValue(nan, "k").number();
    ADD_FAILURE() << "NaN was accepted";
  } catch (const SceneError &e) {
    EXPECT_EQ(e.key(), "k");
    EXPECT_STREQ(e.what(), "expected a finite number");
  }
}

}  // namespace
}  // namespace horizel::host
