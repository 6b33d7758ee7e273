// The places the parser keeps for a document's values, in text that is awkward to follow:
// a byte order mark, numbers followed at once by punctuation or the end of a line, strings
// holding brackets, commas and escaped quotes, escaped keys. (Faults placed from them are in
// tests/host/scene_file/scene_file_faults_test.cpp.)
#include "host/json/json_document.h"

#include <gtest/gtest.h>

#include <string>

#include "host/json/scene_error.h"

namespace horizel::host {
namespace {

TEST(JsonDocument, KeepsThePlaceOfEveryValue) {
  const std::string text =
      "\xEF\xBB\xBF {\"a\": [1,22 ,\"x]\\\",{\" ,true,\n"
      "  [null],{\"b\" :-0.5e3}, 7\n"
      "],\n"
      " \"c\\u0022d\": {\"e\": [\"\\\\\",\t{}]}}\n";
  JsonDocument document = parseJsonText(text, "t.json");
  struct Case {
    const char *path;
    int line, column;
  };
  const Case cases[] = {
      {"", 1, 1},  // the byte order mark, as the first byte that is not space
      {"a", 1, 6},          {"a[0]", 1, 12},      {"a[1]", 1, 14},   {"a[2]", 1, 18},
      {"a[3]", 1, 28},      {"a[4]", 2, 3},       {"a[4][0]", 2, 4}, {"a[5]", 2, 10},
      {"a[5].b", 2, 11},    {"a[6]", 2, 25},      {"c\"d", 4, 2},    {"c\"d.e", 4, 15},
      {"c\"d.e[0]", 4, 21}, {"c\"d.e[1]", 4, 27},
  };
  for (const Case &c : cases)
    EXPECT_EQ(document.positionOf(c.path), (TextPosition{c.line, c.column})) << c.path;
}

TEST(JsonDocument, ValuesReadFromTheDocumentCarryTheirPlaces) {
  // Read value by value, a member is placed at its own key even where its key path could
  // also be read as another key ("a.b" here).
  JsonDocument document = parseJsonText("{\"a\": {\"b\": [0,\n  5]}, \"a.b\": 1}", "t.json");
  JsonValue root = document.root();
  EXPECT_EQ(root.position(), (TextPosition{1, 1}));
  JsonValue b = root.object()["a"].object()["b"];
  EXPECT_EQ(b.path(), "a.b");
  EXPECT_EQ(b.position(), (TextPosition{1, 8}));
  EXPECT_EQ(document.positionOf("a.b"), (TextPosition{2, 8}));
  EXPECT_EQ(b.list("numbers")[1].position(), (TextPosition{2, 3}));

  try {
    b.list("numbers")[1].string();
    ADD_FAILURE() << "a number was read as a string";
  } catch (const SceneError &e) {
    EXPECT_EQ(e.key(), "a.b[1]");
    EXPECT_EQ(e.position(), (TextPosition{2, 3}));
  }

  // A value made in code has no place; faults in it are placed by their key path.
  nlohmann::json made = {1, 2};
  EXPECT_FALSE(JsonValue(made, "k").list("numbers")[1].position());
}

}  // namespace
}  // namespace horizel::host
