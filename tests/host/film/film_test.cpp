#include "host/film/film.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace horizel::host {
namespace {

TEST(FilmOutputs, EveryChannelHasANameOfItsOwn) {
  // Two outputs sharing a channel name would write over each other in a picture file.
  std::set<std::string_view> names;
  for (const FilmOutput &o : filmOutputs())
    for (std::string_view c : o.channels)
      EXPECT_TRUE(names.insert(c).second) << c << " of " << o.name;
}

// The pass table of docs/compositing.md: a row per pass, in the table's order, with its
// channels ("albedo.R .G .B" stands for albedo.R albedo.G albedo.B).
std::vector<std::pair<std::string, std::vector<std::string>>> documentedPasses() {
  std::ifstream page(HORIZEL_SOURCE_DIR "/docs/compositing.md");
  std::vector<std::pair<std::string, std::vector<std::string>>> rows;
  bool inTable = false;
  for (std::string line; std::getline(page, line);) {
    if (line.starts_with("| Pass | Channels |")) inTable = true;
    if (!inTable) continue;
    if (!line.starts_with("|")) break;
    std::vector<std::string> cells;
    std::istringstream row(line.substr(1));
    for (std::string cell; std::getline(row, cell, '|');) cells.push_back(cell);
    if (cells.size() < 2 || cells[0].find('`') == std::string::npos) continue;
    auto code = [](const std::string &cell) {
      const size_t a = cell.find('`'), b = cell.find('`', a + 1);
      return cell.substr(a + 1, b - a - 1);
    };
    std::vector<std::string> channels;
    std::istringstream names(code(cells[1]));
    for (std::string name; names >> name;)
      channels.push_back(name.starts_with('.') && !channels.empty()
                             ? channels[0].substr(0, channels[0].find('.')) + name
                             : name);
    rows.emplace_back(code(cells[0]), channels);
  }
  return rows;
}

TEST(FilmOutputs, CompositingPageListsEveryPassWithItsChannels) {
  std::vector<std::pair<std::string, std::vector<std::string>>> table;
  for (const FilmOutput &o : filmOutputs())
    if (o.passBit)
      table.emplace_back(std::string(o.name),
                         std::vector<std::string>(o.channels.begin(), o.channels.end()));
  EXPECT_EQ(documentedPasses(), table);
}

TEST(FilmOutputs, PassListsNameEveryPassOnce) {
  EXPECT_EQ(parseRenderPassList("depth,coverage"), HZPASS_DEPTH | HZPASS_COVERAGE);
  EXPECT_EQ(parseRenderPassList("depth,normal,position,albedo,shadow,reflection,coverage,catcher"),
            allPassBits());
  // Each refused, saying why: a name given twice as the scene file's render.passes says it.
  const struct {
    const char *list, *says;
  } bad[] = {
      {"", "an empty pass name"},
      {"depth,", "an empty pass name"},
      {"colour", "no pass is named \"colour\""},
      {"alpha", "no pass is named \"alpha\""},
      {"Depth", "no pass is named \"Depth\""},
      {"depth,depth", "\"depth\" is listed twice"},
      {"normal,depth,coverage,normal", "\"normal\" is listed twice"},
  };
  for (const auto &c : bad) {
    try {
      parseRenderPassList(c.list);
      ADD_FAILURE() << c.list << ": taken";
    } catch (const std::invalid_argument &e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.says, 0), 0u) << c.list << ": " << e.what();
    }
  }
  EXPECT_TRUE(isPassChannel("N.X"));
  for (const char *notPass : {"R", "G", "B", "A", "N"}) EXPECT_FALSE(isPassChannel(notPass));
}

// A pixel of four samples at the corners of a square around its centre, the second nearest
// the centre; each sample a different colour, coverage and hit.
TEST(FilmPixel, SamplesAverageOrTheNearestTheCentreIsTaken) {
  const Film film(HZPASS_DEPTH | HZPASS_NORMAL | HZPASS_ALBEDO | HZPASS_SHADOW, true);
  Picture picture = film.newPicture(2, 1);
  film.makePassChannels(picture, 0, 1);
  ASSERT_EQ(picture.passes.size(), 1u + 3u + 3u + 3u);
  EXPECT_EQ(picture.passes[0].name, "Z");
  EXPECT_EQ(picture.passes[4].name, "albedo.R");

  FilmPixel pixel(film, picture);
  ASSERT_NE(pixel.coverageTarget(), nullptr);
  ASSERT_NE(pixel.passTarget(), nullptr);
  const double offsets[4][2] = {{0.1, 0.1}, {0.6, 0.45}, {0.9, 0.1}, {0.1, 0.9}};
  for (int k = 0; k < 4; ++k) {
    CameraSample &s = pixel.newSample();
    s.color = Vec3{double(k), 1, 2};
    *pixel.coverageTarget() = k < 2 ? 1.0 : 0.0;
    PassSample &p = *pixel.passTarget();
    p.hit = true;
    p.depth = 10.0 + k;
    p.normal = Vec3{0, 1, double(k)};
    p.albedo = Vec3{0.25 * k, 0, 0};
    p.report.shadow = k == 3 ? 1.0 : 0.0;
    pixel.add(offsets[k][0], offsets[k][1]);
  }
  pixel.store(1, 0, 4);
  // A pixel where the ray met nothing: the backdrop's depth and no normal.
  pixel.newSample();
  pixel.add(0.5, 0.5);
  pixel.store(0, 0, 1);

  EXPECT_EQ(picture.at(1, 0), (Vec3{1.5, 1, 2}));
  EXPECT_EQ(picture.alphaAt(1, 0), 0.5f);
  EXPECT_EQ(picture.passes[0].values[1], 11.0f);  // the second sample's depth
  EXPECT_EQ(picture.passes[3].values[1], 1.0f);   // and its normal
  EXPECT_EQ(picture.passes[4].values[1], float(0.375));
  for (int c = 7; c < 10; ++c) EXPECT_EQ(picture.passes[c].values[1], 0.25f) << c;
  EXPECT_EQ(picture.passes[0].values[0], kBackdropDepth);
  EXPECT_EQ(picture.passes[2].values[0], 0.0f);
  EXPECT_EQ(picture.alphaAt(0, 0), 0.0f);
}

TEST(FilmPixel, AFilmOfColourAloneAsksTheTracerForNothingMore) {
  const Film film(0, false);
  Picture picture = film.newPicture(1, 1);
  EXPECT_FALSE(picture.hasAlpha());
  EXPECT_TRUE(picture.passes.empty());
  FilmPixel pixel(film, picture);
  EXPECT_EQ(pixel.coverageTarget(), nullptr);
  EXPECT_EQ(pixel.passTarget(), nullptr);
  pixel.newSample().color = Vec3{0.5, 0.25, 1};
  pixel.add(0.5, 0.5);
  pixel.store(0, 0, 1);
  EXPECT_EQ(picture.at(0, 0), (Vec3{0.5, 0.25, 1}));
}

}  // namespace
}  // namespace horizel::host
