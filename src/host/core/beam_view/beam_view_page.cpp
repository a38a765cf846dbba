#include "host/core/beam_view/beam_view_page.h"

#include <cinttypes>
#include <cstdio>
#include <vector>

#include "host/core/beam_view/base64.h"
#include "host/core/beam_view/json_text.h"
#include "host/core/beam_view/page_assets.h"
#include "host/core/beam_view/places_json.h"
#include "host/core/beam_view/raster_areas.h"
#include "host/core/beam_view/register_changes.h"
#include "host/core/beam_view/words.h"

namespace host {

namespace {

std::string Printf(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Seconds(pc::Nanos time) {
  return Printf("%.6f s", double(time) / 1e9);
}

std::string Span(const RasterSpan& s) {
  std::string span = "[";
  span += std::to_string(s.from);
  span += ',';
  span += std::to_string(s.to);
  return span + ']';
}

std::string Number(std::uint64_t n) {
  return std::to_string(n);
}

void AppendMark(std::string& out, const BeamMark& m) {
  out += '[';
  for (const std::uint64_t n :
       {std::uint64_t{m.time}, std::uint64_t(m.at.line), std::uint64_t(m.at.dot),
        std::uint64_t{m.last_time}, std::uint64_t(m.last_at.line), std::uint64_t(m.last_at.dot),
        std::uint64_t(m.group), std::uint64_t(m.kind), std::uint64_t(m.width),
        std::uint64_t{m.port}, std::uint64_t{m.value}, m.count}) {
    out += Number(n);
    out += ',';
  }
  out += std::to_string(m.place);
  out += ',';
  out += JsonString(m.text);
  if (!m.last_text.empty()) {
    out += ',';
    out += JsonString(m.last_text);
  }
  out += ']';
}

std::string DataJson(const FrameView& v, std::span<const std::uint8_t> png) {
  const pc::VgaState& s = v.start;
  const RasterAreas a = AreasOf(v.timing, s.crtc, s.seq);
  std::string out = "{\"frame\":" + Number(v.number) + ",\"begin\":" + Number(v.begin) +
                    ",\"end\":" + Number(v.end) +
                    ",\"runEnded\":" + (v.run_ended ? Number(*v.run_ended) : "null");
  out += ",\"raster\":{\"dots\":" + std::to_string(a.dots_per_line) +
         ",\"lines\":" + std::to_string(a.lines_per_frame) +
         ",\"displayDots\":" + std::to_string(a.display_dots) +
         ",\"displayLines\":" + std::to_string(a.display_lines) +
         ",\"dotClockHz\":" + Number(v.timing.dot_clock_hz) +
         ",\"hblank\":" + Span(a.horizontal_blank) + ",\"hretrace\":" + Span(a.horizontal_retrace) +
         ",\"vblank\":" + Span(a.vertical_blank) + ",\"vretrace\":" + Span(a.vertical_retrace) +
         "}";
  if (png.empty()) {
    out += ",\"picture\":null";
  } else {
    out += ",\"picture\":{\"width\":" + std::to_string(v.width) +
           ",\"height\":" + std::to_string(v.height) + ",\"src\":\"data:image/png;base64," +
           Base64(png) + "\"}";
  }
  out += ",\"groups\":[";
  for (int g = 0; g < kAccessGroups; ++g) {
    const AccessGroupName& name = NameOf(static_cast<AccessGroup>(g));
    if (g) out += ',';
    out += "{\"id\":" + JsonString(name.id) + ",\"label\":" + JsonString(name.label) + "}";
  }
  out += "],\"marks\":[";
  for (std::size_t i = 0; i < v.marks.size(); ++i) {
    if (i) out += ",\n";
    AppendMark(out, v.marks[i]);
  }
  out += "]";
  out += PlacesJson(v.places);
  if (!v.scene.empty()) out += ",\"scene\":" + JsonString(v.scene);
  return out + "}";
}

std::string Summary(const FrameView& v) {
  const pc::BeamTiming& t = v.timing;
  const double hz = double(t.dot_clock_hz) / (double(t.dots_per_line) * t.lines_per_frame);
  std::string text = std::string(v.graphics ? "Graphics" : "Text mode");
  if (!v.rgb.empty())
    text += ", " + std::to_string(v.width) + " &times; " + std::to_string(v.height) + " pixels";
  text += "; a raster of " + std::to_string(t.dots_per_line) + " dots &times; " +
          std::to_string(t.lines_per_frame) + " lines at " +
          Printf("%.3f", double(t.dot_clock_hz) / 1e6) + " MHz, " + Printf("%.3f", hz) +
          " frames a second. Machine time " + Seconds(v.begin) + " to " + Seconds(v.end) + ".";
  if (v.run_ended) {
    text += " The run ended at " + Seconds(*v.run_ended) + ", before the frame was over.";
  }
  return text;
}

std::string Rgb(const std::array<std::uint8_t, 3>& c) {
  return std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]);
}

std::string Swatch(const std::array<std::uint8_t, 3>& c) {
  const auto widen = [](std::uint8_t v) { return std::to_string((v << 2) | (v >> 4)); };
  return "<span class=\"swatch\" style=\"background:rgb(" + widen(c[0]) + "," + widen(c[1]) + "," +
         widen(c[2]) + ")\"></span>";
}

std::string RegisterTables(const FrameView& v) {
  const std::vector<RegisterChange> registers = RegisterChanges(v.start, v.finish);
  const std::vector<DacEntryChange> entries = DacEntryChanges(v.start, v.finish);
  std::string out;
  if (registers.empty() && entries.empty()) {
    return "<p>None: every register and DAC entry ended the frame as it began it.</p>";
  }
  if (!registers.empty()) {
    out +=
        "<table id=\"register-changes\"><thead><tr><th>Register</th><th>At the start</th>"
        "<th>At the end</th></tr></thead><tbody>";
    for (const RegisterChange& r : registers) {
      out += "<tr><td>" + HtmlText(r.name) + "</td><td>" + words::Byte(r.start) + "</td><td>" +
             words::Byte(r.end) + "</td></tr>";
    }
    out += "</tbody></table>";
  }
  if (!entries.empty()) {
    out += "<details id=\"dac-changes\"" + std::string(entries.size() <= 16 ? " open" : "") +
           "><summary>" + std::to_string(entries.size()) + " DAC " +
           (entries.size() == 1 ? "entry" : "entries") +
           " (red, green, blue of 63)</summary><table><thead><tr><th>Entry</th><th>At the "
           "start</th><th>At the end</th></tr></thead><tbody>";
    for (const DacEntryChange& e : entries) {
      out += "<tr><td>" + std::to_string(e.entry) + "</td><td>" + Swatch(e.start) + Rgb(e.start) +
             "</td><td>" + Swatch(e.end) + Rgb(e.end) + "</td></tr>";
    }
    out += "</tbody></table></details>";
  }
  return out;
}

std::string Navigation(const PageLinks& links) {
  if (links.range.empty()) return {};
  std::string out = "<nav>";
  out += links.previous.empty() ? "<span>&larr; first</span>"
                                : "<a rel=\"prev\" href=\"" + HtmlText(links.previous) +
                                      "\">&larr; previous frame</a>";
  out += " &middot; " + HtmlText(links.range) + " &middot; ";
  out += links.next.empty()
             ? "<span>last &rarr;</span>"
             : "<a rel=\"next\" href=\"" + HtmlText(links.next) + "\">next frame &rarr;</a>";
  return out + "</nav>";
}

}  // namespace

std::string BeamViewPage(const FrameView& v, const PageLinks& links,
                         std::span<const std::uint8_t> picture_png) {
  const std::string frame = std::to_string(v.number);
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Frame " +
      frame + " as the beam saw it &middot; LATCHWORK</title>\n<style>\n";
  page += kBeamViewStyle;
  page += "</style>\n</head>\n<body>\n<header>\n<h1>Frame " + frame +
          " <small>as the beam saw it</small></h1>\n" + Navigation(links) + "\n<p id=\"summary\">" +
          Summary(v) + "</p>\n<p id=\"scene\" hidden></p>\n</header>\n";
  page +=
      "<main>\n<div id=\"toolbar\">Scale <span id=\"scales\"></span></div>\n"
      "<div id=\"stage\"><canvas id=\"raster\" role=\"img\" aria-label=\"Frame " +
      frame +
      " inside its raster, with a mark for every port access\"></canvas></div>\n"
      "<div id=\"tip\" role=\"tooltip\" hidden></div>\n"
      "<section id=\"legend\"><h2>What the accesses touched</h2><ul></ul></section>\n"
      "<section id=\"picked\"><h2>The mark</h2><p id=\"picked-text\">Point at a mark, or tap "
      "it.</p></section>\n"
      "<section id=\"by-line\"><h2>The frame's accesses by source line</h2><p>Which line of the "
      "intro made how many accesses, to which registers, where on the beam; a line picks its "
      "first mark.</p><table><thead><tr><th>Line</th><th>Routine</th><th>Accesses</th>"
      "<th>What they touched</th><th>Beam lines</th></tr></thead><tbody></tbody></table>"
      "</section>\n"
      "<section id=\"registers\"><h2>Registers the frame changed</h2>\n" +
      RegisterTables(v) +
      "\n</section>\n</main>\n<footer><p>The rectangle is the whole raster: dots count from "
      "the first displayed dot of a line, lines from the first displayed line, so the picture "
      "sits at the top left, horizontal blanking and retrace to its right and vertical blanking "
      "and retrace below it. A mark sits where the beam was when the access took place; a line "
      "segment is a run of identical reads, the beam's path from the first to the last.</p>"
      "</footer>\n<script type=\"application/json\" id=\"beam-data\">";
  page += DataJson(v, picture_png);
  page += "</script>\n<script>\n";
  page += kBeamViewScript;
  page += "</script>\n</body>\n</html>\n";
  return page;
}

}  // namespace host
