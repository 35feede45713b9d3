#include "preview/svg_preview.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "platform/utf8.h"
#include "preview/svg_numbers.h"
#include "preview/view_scale.h"
#include "texts/messages.h"

namespace pathwrangle {
namespace {

// Sizes in pixels of the default view: labels a little over 1% of its width.
constexpr double kTitleFont = 28.0;
constexpr double kFont = 22.0;
constexpr double kHeader = 150.0;      // the band above the job for the title and legend
constexpr double kGridSpacing = 80.0;  // grid lines at least this far apart
constexpr double kLabelHeight = 6.0 + kFont;  // a Y label's top above its grid line
// How far above the bottom a grid line must lie for its Y label to clear the X labels there.
constexpr double kYLabelClear = 12.0 + kFont + 2.0;
constexpr const char* kMarkColour = "#d000d0";
constexpr double kAreaLine = 44.0;  // the header's line for the machine's area
constexpr const char* kAreaColour = "#000000";

// Appends `c`, escaped as XML text wants it.
void appendEscaped(std::string* out, char c) {
  // With both kinds of quote escaped too, the result can stand in an attribute as well as between
  // tags.
  switch (c) {
    case '&':
      *out += "&amp;";
      break;
    case '<':
      *out += "&lt;";
      break;
    case '>':
      *out += "&gt;";
      break;
    case '"':
      *out += "&quot;";
      break;
    case '\'':
      *out += "&apos;";
      break;
    default:
      out->push_back(c);
  }
}

// `text` as XML character data that every parser takes: control characters, bytes that are
// not UTF-8 and the two noncharacters XML excludes each become U+FFFD.
std::string xmlText(std::string_view text) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  // Each round copies the valid stretch at the front and then steps over one bad byte. When
  // nothing is bad the position is npos, and substr takes the whole rest.
  while (!text.empty()) {
    const std::size_t bad = firstInvalidUtf8(text);
    const std::string_view good = text.substr(0, bad);
    for (std::size_t i = 0; i < good.size(); ++i) {
      // In valid UTF-8, 0xC2 and 0xEF occur only as the first byte of a character, so testing
      // single bytes cannot mistake the middle of one for a start. Tab and newline fall below 0x20
      // and are replaced as well, although XML would take them.
      const auto byte = static_cast<unsigned char>(good[i]);
      if (byte < 0x20 || byte == 0x7f) {
        out += kReplacement;
      } else if (byte == 0xC2 && i + 1 < good.size() &&
                 static_cast<unsigned char>(good[i + 1]) < 0xA0) {
        out += kReplacement;  // U+0080 to U+009F, the C1 controls
        ++i;
      } else if (byte == 0xEF && i + 2 < good.size() && good[i + 1] == '\xBF' &&
                 (good[i + 2] == '\xBE' || good[i + 2] == '\xBF')) {
        out += kReplacement;  // U+FFFE, U+FFFF
        i += 2;
      } else {
        appendEscaped(&out, good[i]);
      }
    }
    if (bad == std::string_view::npos) break;
    out += kReplacement;
    // Only one byte is dropped and the next is tested afresh, so two stray bytes in a row become
    // two U+FFFD.
    text.remove_prefix(bad + 1);
  }
  return out;
}

// The round step (1, 2 or 5 times a power of ten, in millimetres) at least `least` long.
double roundStep(double least) {
  // Starts at the power of ten at or below `least`, which must be positive for the logarithm. For
  // 7.2 the power is 1, and 1, 2 and 5 are too short; the next power gives 10, which is returned.
  for (double power = std::pow(10.0, std::floor(std::log10(least)));; power *= 10.0) {
    for (const double digit : {1.0, 2.0, 5.0}) {
      if (digit * power >= least) return digit * power;
    }
  }
}

std::string twoDecimals(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// The job's time in whole seconds as slicers write it (1d 2h 3m 4s, no leading zero units),
// and its filament.
std::string estimateWords(const JobEstimate::Result& estimate) {
  auto left = static_cast<long long>(std::llround(std::max(0.0, estimate.seconds)));
  std::string time;
  for (const auto& [unit, seconds] : {std::pair{'d', 86400LL}, {'h', 3600LL}, {'m', 60LL}}) {
    if (left >= seconds || !time.empty()) time += std::to_string(left / seconds) + unit + " ";
    left %= seconds;
  }
  std::string words = std::string(messages::kLegendEstimate) + time + std::to_string(left) + "s";
  if (estimate.filament) {
    words +=
        ", " + std::string(messages::kLegendFilament) + twoDecimals(*estimate.filament) + " mm";
  }
  return words;
}

}  // namespace

std::string svgPicture(const std::string& name, const PreviewPaths& shown,
                       const PreviewPaths* underneath, const JobEstimate::Result* estimate) {
  Box extent = shown.extent();
  if (underneath != nullptr) extent.merge(underneath->extent());
  // The machine's area as the file's lines read its limits: for lines in millimetres (as a
  // controller starts) and for lines in inches, whichever the file used.
  std::vector<std::array<double, 4>> areas;
  if (shown.area()) {
    if (!shown.inches() || shown.millimetres()) areas.push_back(shown.area()->outline(false));
    // Limits with units read alike in both: a file in inches alone still has its one outline.
    if (shown.inches() && (areas.empty() || shown.area()->outline(true) != areas.front())) {
      areas.push_back(shown.area()->outline(true));
    }
    for (const auto& [x0, x1, y0, y1] : areas) {
      extent.add({x0, y0, 0.0}, 3);
      extent.add({x1, y1, 0.0}, 3);
    }
  }
  const double header = kHeader + (areas.empty() ? 0.0 : kAreaLine);
  const View view = viewOf(extent);
  const double px = view.pixel;  // millimetres per pixel of the default view
  const double left = view.left;
  const double jobTop = -(view.bottom + view.height);  // Y downwards from here
  const double top = jobTop - header * px;
  const double viewWidth = view.width;
  const double viewHeight = view.height + header * px;
  const int decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(px))) + 1, 0, 6);
  const auto number = [&](double value) {
    std::string text;
    appendSvgNumber(&text, value, decimals);
    return text;
  };
  const auto text = [&](double x, double y, double font, const std::string& body,
                        const char* extra = "") {
    return "<text x=\"" + number(x) + "\" y=\"" + number(y) +
           "\" font-family=\"sans-serif\" font-size=\"" + number(font * px) + "\"" + extra + ">" +
           body + "</text>\n";
  };

  const Box& cutting = shown.cutting();
  const double boxWidth = cutting.any ? cutting.max[0] - cutting.min[0] : 0.0;
  const double boxHeight = cutting.any ? cutting.max[1] - cutting.min[1] : 0.0;
  const std::string sizeText = twoDecimals(boxWidth) + " x " + twoDecimals(boxHeight) + " mm";
  // In the file's own units too, when it used inches.
  std::string sizeInUnits = sizeText;
  if (shown.inches()) {
    char inches[96];
    std::snprintf(inches, sizeof inches, "%.4f x %.4f in", boxWidth / 25.4, boxHeight / 25.4);
    sizeInUnits = std::string(inches) + " = " + sizeText;
  }
  const std::string title = xmlText(name) + ": " + sizeText;

  std::string out;
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
         number(kViewPixels) + "\" height=\"" +
         number(std::round(kViewPixels * viewHeight / viewWidth)) + "\" viewBox=\"" + number(left) +
         " " + number(top) + " " + number(viewWidth) + " " + number(viewHeight) + "\">\n";
  out += "<title>" + title + "</title>\n";
  out += "<rect x=\"" + number(left) + "\" y=\"" + number(top) + "\" width=\"" + number(viewWidth) +
         "\" height=\"" + number(viewHeight) + "\" fill=\"#ffffff\"/>\n";

  // The grid over the job's part of the view, at a round step, numbered in the margins.
  const double step = roundStep(kGridSpacing * px);
  const double right = left + viewWidth, bottom = jobTop + view.height;
  std::string grid, labels;
  const double firstX = std::ceil(left / step), firstY = std::ceil(-bottom / step);
  const auto label = [&](double value) {
    std::string t;
    appendSvgNumber(&t, std::fabs(value) < step / 2 ? 0.0 : value,
                    std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)), 0, 6));
    return t;
  };
  for (double i = firstX; i * step <= right; ++i) {
    const double x = i * step;
    grid += "M" + number(x) + " " + number(jobTop) + "V" + number(bottom);
    labels += text(x, bottom - 12 * px, kFont, label(x), " text-anchor=\"middle\"");
  }
  for (double i = firstY; - i * step >= jobTop; ++i) {
    const double y = i * step;  // Y upwards
    grid += "M" + number(left) + " " + number(-y) + "H" + number(right);
    // A Y label stands above its line: none where it would reach into the row of X labels at
    // the bottom or under the header's band at the top.
    if (-y > bottom - kYLabelClear * px || -y - kLabelHeight * px < jobTop) continue;
    labels += text(left + 8 * px, -y - 6 * px, kFont, label(y));
  }
  out += "<path d=\"" + grid + "\" fill=\"none\" stroke=\"#e6e6e6\" stroke-width=\"" + number(px) +
         "\"/>\n";
  out += "<g fill=\"#707070\">\n" + labels + "</g>\n";
  // The header's band, over the grid.
  out += "<rect x=\"" + number(left) + "\" y=\"" + number(top) + "\" width=\"" + number(viewWidth) +
         "\" height=\"" + number(header * px) + "\" fill=\"#f6f6f6\"/>\n";
  // The machine's area: a solid outline, named inside its upper left corner.
  for (const auto& [x0, x1, y0, y1] : areas) {
    out += "<rect x=\"" + number(x0) + "\" y=\"" + number(-y1) + "\" width=\"" + number(x1 - x0) +
           "\" height=\"" + number(y1 - y0) + "\" fill=\"none\" stroke=\"" + kAreaColour +
           "\" stroke-width=\"" + number(2 * px) + "\"/>\n";
    out += text(x0 + 8 * px, -y1 + 26 * px, kFont, std::string(messages::kLegendArea));
  }

  // Below the paths, so that nothing hides a move: the box, the origin and the marks.
  if (cutting.any) {
    out += "<rect x=\"" + number(cutting.min[0]) + "\" y=\"" + number(-cutting.max[1]) +
           "\" width=\"" + number(boxWidth) + "\" height=\"" + number(boxHeight) +
           "\" fill=\"none\" stroke=\"#444444\" stroke-width=\"" + number(px) +
           "\" stroke-dasharray=\"" + number(4 * px) + " " + number(4 * px) + "\"/>\n";
  }
  const std::string arm = number(24 * px);
  out += "<path d=\"M-" + arm + " 0H" + arm + "M0 -" + arm + "V" + arm +
         "\" stroke=\"#000000\" stroke-width=\"" + number(px) + "\"/>\n";
  out += text(27 * px, 8 * px, kFont, "X");
  out += text(-7 * px, -28 * px, kFont, "Y");
  const std::string ring = number(9 * px);
  const auto markAt = [&](double x, double y) {
    return "<circle cx=\"" + number(x) + "\" cy=\"" + number(-y) + "\" r=\"" + ring + "\"/>";
  };
  if (!shown.marks().empty()) {
    out += "<g fill=\"none\" stroke=\"" + std::string(kMarkColour) + "\" stroke-width=\"" +
           number(3 * px) + "\">\n";
    for (const auto& [x, y] : shown.marks()) out += markAt(x, y) + "\n";
    out += "</g>\n";
  }

  const auto draw = [&](const PreviewPaths& paths) {
    for (const PreviewPaths::Path& path : paths.paths()) {
      out += "<path d=\"";
      out += *path.data;
      out += "\" fill=\"none\" stroke=\"" + std::string(path.colour) + "\" stroke-width=\"" +
             number(path.strokePixels * px) +
             "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"";
      if (path.dashed) out += " stroke-dasharray=\"" + number(8 * px) + " " + number(6 * px) + "\"";
      out += "/>\n";
    }
  };
  if (underneath != nullptr) draw(*underneath);
  draw(shown);

  // The header: the title, the legend of the styles drawn, the box's size and place.
  const double line1 = top + 36 * px, line2 = top + 82 * px, line3 = top + 126 * px;
  out += text(left + 16 * px, line1, kTitleFont, title, " font-weight=\"bold\"");
  double at = left + 16 * px;
  const auto entry = [&](const std::string& stroke, double width, bool dashed,
                         const std::string& words) {
    out += "<path d=\"M" + number(at) + " " + number(line2 - 7 * px) + "h" + number(44 * px) +
           "\" stroke=\"" + stroke + "\" stroke-width=\"" + number(width * px) + "\"" +
           (dashed ? " stroke-dasharray=\"" + number(8 * px) + " " + number(6 * px) + "\"" : "") +
           "/>\n";
    out += text(at + 54 * px, line2, kFont, words);
    at += (54 + 14 * static_cast<double>(words.size()) + 30) * px;
  };
  const std::string after = underneath != nullptr ? std::string(messages::kLegendAfter) : "";
  const std::vector<PreviewPaths::Path> styles = shown.paths();
  const bool tools =
      std::count_if(styles.begin(), styles.end(), [](const auto& p) {
        return !p.dashed && !p.leaving && !p.routine;
      }) > 1;
  for (const PreviewPaths::Path& path : styles) {
    std::string words = after;
    if (path.routine) {
      words += messages::kLegendRoutine;
    } else if (path.dashed) {
      words += shown.printing() ? messages::kLegendTravel : messages::kLegendRapid;
    } else {
      words += shown.printing() ? messages::kLegendExtrusion : messages::kLegendCut;
      if (tools && !path.leaving) {
        words += ", " + std::string(messages::kLegendTool) + std::to_string(path.tool);
      }
    }
    if (path.leaving) words += ", " + std::string(messages::kLegendLeaving);
    entry(path.colour, path.strokePixels, path.dashed, words);
  }
  if (underneath != nullptr && !underneath->paths().empty()) {
    entry("#c0c0c0", 3.0, false, std::string(messages::kLegendBefore));
  }
  if (shown.unevaluatedLines() > 0) {
    out += "<circle cx=\"" + number(at + 22 * px) + "\" cy=\"" + number(line2 - 7 * px) +
           "\" r=\"" + ring + "\" fill=\"none\" stroke=\"" + kMarkColour + "\" stroke-width=\"" +
           number(3 * px) + "\"/>\n";
    const std::string words =
        std::to_string(shown.unevaluatedLines()) + " " + std::string(messages::kLegendUnevaluated);
    out += text(at + 54 * px, line2, kFont, words);
  }
  std::string place = std::string(messages::kLegendBox) + ": " + sizeInUnits;
  if (cutting.any) {
    place += ", X " + twoDecimals(cutting.min[0]) + " to " + twoDecimals(cutting.max[0]) + ", Y " +
             twoDecimals(cutting.min[1]) + " to " + twoDecimals(cutting.max[1]) + " mm";
  }
  place += "; " + std::string(messages::kLegendGrid) + label(step) + " mm";
  if (shown.loosening() > 1.0) {
    char loosened[96];
    std::snprintf(loosened, sizeof loosened, messages::kLegendLoosenedFormat, shown.loosening());
    place += "; " + std::string(loosened);
  }
  if (estimate != nullptr) place += "; " + estimateWords(*estimate);
  out += text(left + 16 * px, line3, kFont, place, " fill=\"#333333\"");
  if (!areas.empty()) {
    const double line4 = line3 + kAreaLine * px;
    std::string words = std::string(messages::kLegendArea) + ": ";
    for (std::size_t i = 0; i < areas.size(); ++i) {
      const auto& [x0, x1, y0, y1] = areas[i];
      if (i > 0) words += "; " + std::string(messages::kLegendAreaInches) + " ";
      words += "X " + twoDecimals(x0) + " to " + twoDecimals(x1) + ", Y " + twoDecimals(y0) +
               " to " + twoDecimals(y1) + " mm";
    }
    words +=
        "; " + std::string(shown.left() ? messages::kLegendJobLeaves : messages::kLegendJobFits);
    out += "<path d=\"M" + number(left + 16 * px) + " " + number(line4 - 7 * px) + "h" +
           number(44 * px) + "\" stroke=\"" + kAreaColour + "\" stroke-width=\"" + number(2 * px) +
           "\"/>\n";
    out += text(left + 70 * px, line4, kFont, words);
  }
  out += "</svg>\n";
  return out;
}

}  // namespace pathwrangle
