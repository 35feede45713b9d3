#include "preview/svg_preview.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "preview/svg_numbers.h"

namespace pathwrangle {
namespace {

constexpr double kViewPixels = 2000.0;

std::string escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

std::string svgPicture(const std::string& name, const PreviewPaths& shown,
                       const PreviewPaths* underneath) {
  Box view = shown.extent();
  if (underneath != nullptr) view.merge(underneath->extent());
  view.add(Point{0.0, 0.0, 0.0}, 3);  // the origin is always in the picture
  const double width = view.max[0] - view.min[0];
  const double height = view.max[1] - view.min[1];
  const double size = std::max({width, height, 10.0});
  const double margin = size * 0.06;
  const double left = view.min[0] - margin;
  const double top = -(view.max[1] + margin);
  const double viewWidth = std::max(width, 10.0) + 2 * margin;
  const double viewHeight = std::max(height, 10.0) + 2 * margin;
  const double px = viewWidth / kViewPixels;  // millimetres per pixel of the intended view
  const int decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(px))) + 1, 0, 4);
  const auto number = [&](double value) {
    std::string text;
    appendSvgNumber(&text, value, decimals);
    return text;
  };

  const Box& cutting = shown.cutting();
  char sizeText[96];
  std::snprintf(sizeText, sizeof sizeText, "%.2f x %.2f mm",
                cutting.any ? cutting.max[0] - cutting.min[0] : 0.0,
                cutting.any ? cutting.max[1] - cutting.min[1] : 0.0);
  std::string out;
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
         number(kViewPixels) + "\" height=\"" +
         number(std::round(kViewPixels * viewHeight / viewWidth)) + "\" viewBox=\"" + number(left) +
         " " + number(top) + " " + number(viewWidth) + " " + number(viewHeight) + "\">\n";
  out += "<title>" + escaped(name) + ": " + sizeText + "</title>\n";
  out += "<rect x=\"" + number(left) + "\" y=\"" + number(top) + "\" width=\"" + number(viewWidth) +
         "\" height=\"" + number(viewHeight) + "\" fill=\"#ffffff\"/>\n";

  // The grid, every 10 mm, or every 100 mm for a job beyond a metre.
  // (and ten times wider again for every tenfold beyond 20 metres, to stay within 200 lines).
  double step = size > 1000.0 ? 100.0 : 10.0;
  while (size / step > 200.0) step *= 10.0;
  std::string grid;
  for (double x = std::ceil(left / step) * step; x <= left + viewWidth; x += step) {
    grid += "M" + number(x) + " " + number(top) + "V" + number(top + viewHeight);
  }
  for (double y = std::ceil(top / step) * step; y <= top + viewHeight; y += step) {
    grid += "M" + number(left) + " " + number(y) + "H" + number(left + viewWidth);
  }
  out += "<path d=\"" + grid + "\" fill=\"none\" stroke=\"#eeeeee\" stroke-width=\"" + number(px) +
         "\"/>\n";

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

  const std::string font = number(14 * px);
  if (cutting.any) {
    out += "<rect x=\"" + number(cutting.min[0]) + "\" y=\"" + number(-cutting.max[1]) +
           "\" width=\"" + number(cutting.max[0] - cutting.min[0]) + "\" height=\"" +
           number(cutting.max[1] - cutting.min[1]) +
           "\" fill=\"none\" stroke=\"#444444\" stroke-width=\"" + number(px) +
           "\" stroke-dasharray=\"" + number(4 * px) + " " + number(4 * px) + "\"/>\n";
    out += "<text x=\"" + number(cutting.min[0]) + "\" y=\"" + number(-cutting.max[1] - 6 * px) +
           "\" font-family=\"sans-serif\" font-size=\"" + font + "\" fill=\"#444444\">" + sizeText +
           "</text>\n";
  }
  const std::string arm = number(24 * px);
  out += "<path d=\"M-" + arm + " 0H" + arm + "M0 -" + arm + "V" + arm +
         "\" stroke=\"#000000\" stroke-width=\"" + number(px) + "\"/>\n";
  out += "<text x=\"" + number(27 * px) + "\" y=\"" + number(5 * px) +
         "\" font-family=\"sans-serif\" font-size=\"" + font + "\">X</text>\n";
  out += "<text x=\"" + number(-5 * px) + "\" y=\"" + number(-28 * px) +
         "\" font-family=\"sans-serif\" font-size=\"" + font + "\">Y</text>\n";
  out += "<text x=\"" + number(left + 10 * px) + "\" y=\"" + number(top + 24 * px) +
         "\" font-family=\"sans-serif\" font-size=\"" + number(18 * px) + "\">" + escaped(name) +
         ": " + sizeText + "</text>\n";
  out += "</svg>\n";
  return out;
}

}  // namespace pathwrangle
