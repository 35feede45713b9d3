// What another thread finds of a move ahead of its drawing, from a look at the picture as it
// stood then, must leave the picture as drawing without it makes it: the answers that no longer
// hold (the ink moved to another grid, the pixel changed, the move was guessed in another
// style) are found again.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "preview/preview_paths.h"
#include "tests/support/simulated_moves.h"

namespace pathwrangle {
namespace {

// A dense job: lines, arcs whose ends lie off their circle, arcs smaller than a pixel, arcs in
// G18, rapids, two tools, and now and then a move further out that grows the view.
std::string denseJob() {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> place(0.0, 40.0), offset(-6.0, 6.0), tiny(-0.01, 0.01);
  std::string text = "G21 G90 G17\nT1 M6\nG0 X0 Y0 Z1\n";
  char line[160];
  for (int i = 0; i < 30000; ++i) {
    if (i % 5000 == 2500) text += i % 10000 == 2500 ? "T2 M6\n" : "T1 M6\n";
    if (i % 3000 == 1000) {
      std::snprintf(line, sizeof line, "G0 X%.3f Y%.3f\n", 60.0 + i / 1000, -10.0 - i / 2000);
      text += line;
    }
    const double x = place(random), y = place(random);
    switch (i % 7) {
      case 0:
      case 1:
      case 2:
        std::snprintf(line, sizeof line, "G1 X%.4f Y%.4f F1000\n", x, y);
        break;
      case 3:
      case 4:
        std::snprintf(line, sizeof line, "G%d X%.4f Y%.4f I%.4f J%.4f\n", i % 2 == 0 ? 2 : 3, x, y,
                      offset(random), offset(random));
        break;
      case 5:
        std::snprintf(line, sizeof line, "G1 X%.4f Y%.4f\nG3 X%.4f Y%.4f I%.4f J0\n", x, y,
                      x + tiny(random), y, 0.004);
        break;
      default:
        std::snprintf(line, sizeof line, "G0 X%.4f Y%.4f\nG18 G2 X%.4f Z0 I1 K0\nG17 G0 Z1\n", x, y,
                      x + 2.0);
        break;
    }
    text += line;
  }
  return text;
}

// Draws `moves` with hints from looks taken every `every` moves, the tool of every `wrong`th
// move guessed wrong.
void drawHinted(const std::vector<Move>& moves, std::size_t every, std::size_t wrong,
                PreviewPaths* paths) {
  PreviewPaths::Look look = paths->look();
  for (std::size_t i = 0; i < moves.size(); ++i) {
    if (i % every == 0) look = paths->look();
    Move guessed = moves[i];
    if (wrong > 0 && i % wrong == 0) guessed.tool += 1;
    const PreviewPaths::Hint hint = look.hint(guessed, false, false);
    paths->draw(moves[i], false, false, &hint);
  }
}

TEST(PreviewHints, LeaveThePictureAsDrawingWithoutThem) {
  const std::vector<Move> moves = movesOf(denseJob());
  ASSERT_GT(moves.size(), std::size_t{30000});
  // A budget small enough that the pixel drawn to loosens on the way.
  constexpr std::size_t kBudget = 300 << 10;
  PreviewPaths plain(PreviewPaths::Layer::kShown, kBudget);
  for (const Move& move : moves) plain.draw(move, false, false);
  ASSERT_GT(plain.loosening(), 1.0);
  const std::vector<PreviewPaths::Path> expected = plain.paths();
  struct Case {
    std::size_t every;
    std::size_t wrong;
  };
  for (const auto& [every, wrong] : {Case{1, 0}, Case{40, 0}, Case{5000, 0}, Case{300, 3}}) {
    PreviewPaths hinted(PreviewPaths::Layer::kShown, kBudget);
    drawHinted(moves, every, wrong, &hinted);
    const std::vector<PreviewPaths::Path> paths = hinted.paths();
    ASSERT_EQ(paths.size(), expected.size()) << every;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      EXPECT_TRUE(*paths[i].data == *expected[i].data)
          << "looks every " << every << " moves: path " << i << " differs";
    }
    EXPECT_EQ(hinted.loosening(), plain.loosening());
    EXPECT_EQ(hinted.extent().min, plain.extent().min);
    EXPECT_EQ(hinted.extent().max, plain.extent().max);
  }
}

}  // namespace
}  // namespace pathwrangle
