// Text handed to a thread comes out as the same pieces: whether given piece by piece or as
// chunks that end within lines, with empty and very long pieces and either final piece.
#include "platform/background_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace pathwrangle {
namespace {

using Pieces = std::vector<std::pair<std::string, bool>>;

TEST(BackgroundLines, GivesBackThePiecesAsGivenOrAsSplitAtLineFeeds) {
  const std::string longPiece(100000, 'X');
  for (const bool endsWithLineFeed : {false, true}) {
    Pieces given = {{"G1 X1", false}, {"", false}, {longPiece, false}, {"G0 Z5", false}};
    given.push_back({endsWithLineFeed ? "" : "M30", true});
    std::string text;
    for (const auto& [piece, final] : given) text += piece + (final ? "" : "\n");

    Pieces byPiece, byChunk;
    {
      BackgroundLines lines([&](std::string_view piece, bool final) {
        byPiece.emplace_back(std::string(piece), final);
      });
      for (const auto& [piece, final] : given) lines.addPiece(piece, final);
      lines.finish();
    }
    {
      BackgroundLines lines([&](std::string_view piece, bool final) {
        byChunk.emplace_back(std::string(piece), final);
      });
      // Chunks of 7 bytes end within pieces and within line feeds' neighbours alike.
      for (std::size_t at = 0; at < text.size(); at += 7) lines.addText(text.substr(at, 7));
      lines.finish();
    }
    EXPECT_EQ(byPiece, given);
    EXPECT_EQ(byChunk, given);
  }
}

TEST(BackgroundLines, SplitsAtEveryPlainBreakWhenAsked) {
  // A CR LF cut between two chunks is one break; a lone CR ends a piece too.
  const std::string text = "G1 X1\r\nG1 X2\rG1 X3\n\r\rM30";
  const Pieces expected = {{"G1 X1", false}, {"G1 X2", false}, {"G1 X3", false},
                           {"", false},      {"", false},      {"M30", true}};
  for (std::size_t chunk = 1; chunk <= text.size(); ++chunk) {
    Pieces got;
    {
      BackgroundLines lines(
          [&](std::string_view piece, bool final) { got.emplace_back(std::string(piece), final); },
          true);
      for (std::size_t at = 0; at < text.size(); at += chunk) lines.addText(text.substr(at, chunk));
      lines.finish();
    }
    EXPECT_EQ(got, expected) << "chunks of " << chunk;
  }
}

}  // namespace
}  // namespace pathwrangle
