/*
 * Draws the built-in skin's images in code and lists its text styles. Each drawing function paints
 * shapes into a Canvas that holds all frames stacked top to bottom, later shapes covering earlier
 * ones, and Image() turns the result into raw bytes and a layout. DefaultSkinImage finds a name in
 * kImages and runs that entry's drawing function under its once_flag, so callers on several
 * threads share one finished image. The table lasts as long as the process, which keeps returned
 * pointers valid.
 */
#include "panel/skins/DefaultSkin.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <atomic>
#include <functional>
#include <mutex>
#include <numbers>
#include <vector>

#include "panel/skins/TextStyle.h"

namespace quillon::skins {

namespace {

// Colours 0x00RRGGBB.
constexpr std::uint32_t kPanel = 0x2A2F36;
constexpr std::uint32_t kRim = 0x15181C;
constexpr std::uint32_t kBody = 0x5C6672;
constexpr std::uint32_t kBodyLight = 0x8A95A2;
constexpr std::uint32_t kAccent = 0xF0A030;
constexpr std::uint32_t kGroove = 0x101214;
constexpr std::uint32_t kLedOff = 0x4A1410;
constexpr std::uint32_t kLedOn = 0xFF4030;
// Positions are computed as f / (frames - 1), so that the first and last frames show the two ends;
// a count must therefore stay at least 2.
constexpr int kKnobFrames = 32;
constexpr int kSliderFrames = 32;
constexpr int kMeterFrames = 32;
constexpr int kSubSamples = 4;  // per side: edges are smoothed over 16 samples a pixel

std::atomic<std::int32_t> drawnImages = 0;

// Skin pixels 0xTTRRGGBB (T = 255 - alpha), drawn with coverage-weighted "over".
struct Canvas {
  // Starts with T = 255 everywhere, so whatever no shape covers stays invisible.
  Canvas(int width, int height)
      : w(width), h(height), pixels(static_cast<std::size_t>(width) * height, 0xFF000000u) {}

  // Fills the pixels of the box [x0, x0 + bw) x [y0, y0 + bh) whose samples lie inside the shape
  // (in the box's own coordinates, in pixels) with the colour the shape gives there.
  void Fill(int x0, int y0, int bw, int bh, const std::function<bool(double, double)>& inside,
            const std::function<std::uint32_t(double, double)>& colour) {
    for (int y = 0; y < bh; ++y)
      for (int x = 0; x < bw; ++x) {
        int hits = 0;
        for (int sy = 0; sy < kSubSamples; ++sy)
          for (int sx = 0; sx < kSubSamples; ++sx)
            hits += inside(x + (sx + 0.5) / kSubSamples, y + (sy + 0.5) / kSubSamples);
        // The colour is taken once, at the pixel's centre, and coverage becomes alpha: 16 hits
        // give 255, 8 give 127, 1 gives 15.
        if (hits > 0)
          Over(x0 + x, y0 + y, colour(x + 0.5, y + 0.5), hits * 255 / (kSubSamples * kSubSamples));
      }
  }

  // Coordinates are not checked here, so a box passed to Fill must lie within the canvas.
  void Over(int x, int y, std::uint32_t rgb, int alpha) {
    std::uint32_t& d = pixels[static_cast<std::size_t>(y) * w + x];
    const int under = 255 - static_cast<int>(d >> 24);
    const int out = alpha + under * (255 - alpha) / 255;
    std::uint32_t mixed = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      const int c = static_cast<int>((rgb >> shift) & 0xFF);
      const int e = static_cast<int>((d >> shift) & 0xFF);
      // Dividing by the combined alpha keeps the stored colour unweighted: alpha 127 of channel
      // 240 over an opaque 21 gives (30480 + 2688) / 255 = 130, while over an empty pixel it stays
      // 240.
      const int v = out > 0 ? (c * alpha + e * under * (255 - alpha) / 255) / out : 0;
      mixed |= static_cast<std::uint32_t>(std::clamp(v, 0, 255)) << shift;
    }
    d = static_cast<std::uint32_t>(255 - out) << 24 | mixed;
  }

  int w, h;
  std::vector<std::uint32_t> pixels;
};

// Goes from a at t = 0 to b at t = 1, rounding to nearest. t may pass 1, as at the LED's far edge
// (7.07 / 6), and then overshoots b; the clamp keeps the channel within a byte.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, double t) {
  std::uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const double v = ((a >> shift) & 0xFF) * (1.0 - t) + ((b >> shift) & 0xFF) * t;
    out |= static_cast<std::uint32_t>(std::clamp(v + 0.5, 0.0, 255.0)) << shift;
  }
  return out;
}

std::function<std::uint32_t(double, double)> Plain(std::uint32_t rgb) {
  return [rgb](double, double) { return rgb; };
}

// Captures by value because the closure outlives this call's arguments.
std::function<bool(double, double)> Disc(double cx, double cy, double r) {
  return [=](double x, double y) { return std::hypot(x - cx, y - cy) <= r; };
}

std::function<bool(double, double)> RoundRect(double l, double t, double r, double b,
                                              double radius) {
  // dx and dy tell how far the point lies beyond the corner centres, 0 in between: in a 10 x 10
  // box with radius 2, (0.5, 0.5) gives hypot(1.5, 1.5) = 2.12 and is outside. A radius above half
  // the shorter side would shrink the shape.
  return [=](double x, double y) {
    const double dx = std::max({l + radius - x, 0.0, x - (r - radius)});
    const double dy = std::max({t + radius - y, 0.0, y - (b - radius)});
    return x >= l && x <= r && y >= t && y <= b && std::hypot(dx, dy) <= radius;
  };
}

// Layout in stored order: segments, mouse response, handle range end and start, handle rectangle,
// frame width and height, last frame, type (1: film strip).
StoredSkinImage Image(const char16_t* name, const Canvas& canvas, std::int32_t response,
                      std::int32_t frameW, std::int32_t frameH, std::int32_t frames) {
  StoredSkinImage image;
  image.name = name;
  image.width = canvas.w;
  image.height = canvas.h;
  image.rawPixels = true;
  // Low byte first: a pixel 0xTTRRGGBB is stored as BB, GG, RR, TT.
  for (std::uint32_t p : canvas.pixels)
    for (int shift = 0; shift < 32; shift += 8)
      image.bytes.push_back(static_cast<std::uint8_t>(p >> shift));
  image.layout = {5, response, 50, 0, 0, 0, 10, 10, frameW, frameH, frames - 1, 1};
  return image;
}

// A brushed dark surface, tiled behind the panel.
StoredSkinImage Background() {
  constexpr int kSide = 64;
  Canvas c(kSide, kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      // A fixed hash instead of random numbers gives the same texture on every drawing; y / 2
      // makes the grain two pixels high.
      const std::uint32_t hash = (static_cast<std::uint32_t>(x) * 73856093u) ^
                                 (static_cast<std::uint32_t>(y / 2) * 19349663u);
      const double grain = static_cast<double>((hash >> 7) % 9) / 8.0;  // 0..1
      c.Over(x, y, Mix(kPanel, 0x3A4048, grain * 0.35), 255);
    }
  return Image(u"background", c, 0, kSide, kSide, 1);
}

// A knob turning from -135 to +135 degrees: a dark rim whose arc lights up to the value, a shaded
// body and a pointer.
StoredSkinImage Knob(const char16_t* name, int side) {
  Canvas c(side, side * kKnobFrames);
  const double mid = side / 2.0, rim = side * 0.48, body = side * 0.36;
  for (int f = 0; f < kKnobFrames; ++f) {
    // Frame 0 points to -135 and frame 31 to +135, about 8.7 degrees a frame, with 0 straight up.
    const double turn = -135.0 + 270.0 * f / (kKnobFrames - 1);
    const int top = f * side;
    c.Fill(0, top, side, side, Disc(mid, mid, rim), Plain(kRim));
    c.Fill(
        0, top, side, side,
        [&](double x, double y) {
          const double r = std::hypot(x - mid, y - mid);
          // With its arguments arranged this way, atan2 measures clockwise from the top: a point
          // level with the centre on the right gives 90. The quarter at the bottom lies beyond 135
          // either way and stays dark.
          const double a = std::atan2(x - mid, mid - y) * 180.0 / std::numbers::pi;
          return r <= rim - side * 0.04 && r >= body + side * 0.03 && a >= -135.0 && a <= turn;
        },
        Plain(kAccent));
    c.Fill(0, top, side, side, Disc(mid, mid, body),
           [&](double, double y) { return Mix(kBodyLight, kBody, y / side); });
    const double rad = turn * std::numbers::pi / 180.0;
    // (dx, dy) is the unit vector along the pointer, and the test below splits a sample into its
    // distance along and across it. width is half the pointer's breadth: side 40 gives 4 pixels in
    // all.
    const double dx = std::sin(rad), dy = -std::cos(rad), width = std::max(side * 0.05, 1.0);
    c.Fill(
        0, top, side, side,
        [&](double x, double y) {
          const double along = (x - mid) * dx + (y - mid) * dy;
          const double across = std::abs((x - mid) * dy - (y - mid) * dx);
          return along >= body * 0.25 && along <= body * 0.92 && across <= width;
        },
        Plain(0xF4F4F4));
  }
  return Image(name, c, 0, side, side, kKnobFrames);
}

// A groove with a handle at each of the frames' positions; vertical handles rise with the value.
StoredSkinImage Slider(const char16_t* name, bool vertical) {
  constexpr int kLong = 80, kShort = 20, kHandle = 12;
  const int fw = vertical ? kShort : kLong, fh = vertical ? kLong : kShort;
  Canvas c(fw, fh * kSliderFrames);
  for (int f = 0; f < kSliderFrames; ++f) {
    const int top = f * fh;
    // The handle's own length is taken off so that it stays inside the frame: it travels 68 pixels
    // and ends at 68 to 80.
    const double travel = (kLong - kHandle) * static_cast<double>(f) / (kSliderFrames - 1);
    // Rows grow downwards, so a vertical handle starts at 68 in frame 0 and reaches 0 in the last
    // frame.
    const double at = vertical ? kLong - kHandle - travel : travel;  // the handle's near edge
    const double m = kShort / 2.0, grip = at + kHandle / 2.0;
    // Rectangles given along the travel and across it.
    auto box = [&](double a0, double c0, double a1, double c1, double radius) {
      return vertical ? RoundRect(c0, a0, c1, a1, radius) : RoundRect(a0, c0, a1, c1, radius);
    };
    c.Fill(0, top, fw, fh, box(2, m - 2.5, kLong - 2, m + 2.5, 2.5), Plain(kGroove));
    // The lit part runs from the low end to the handle.
    c.Fill(0, top, fw, fh,
           vertical ? box(grip, m - 1.5, kLong - 3, m + 1.5, 1.5)
                    : box(3, m - 1.5, grip, m + 1.5, 1.5),
           Plain(kAccent));
    // Must follow the lit part, whose end it hides. In frame 0 that part is just a dot 3 pixels
    // long, wholly under the handle.
    c.Fill(0, top, fw, fh, box(at, 1, at + kHandle, kShort - 1, 3), [&](double, double y) {
      return Mix(kBodyLight, kBody, vertical ? (y - at) / kHandle : y / kShort);
    });
    c.Fill(0, top, fw, fh, box(grip - 1, 3, grip + 1, kShort - 3, 1), Plain(0xF4F4F4));
  }
  return Image(name, c, vertical ? 0 : 1, fw, fh, kSliderFrames);
}

// Two frames: up, and down (lit).
StoredSkinImage Button(const char16_t* name, int side) {
  Canvas c(side, side * 2);
  for (int f = 0; f < 2; ++f) {
    const int top = f * side;
    c.Fill(0, top, side, side, RoundRect(0.5, 0.5, side - 0.5, side - 0.5, side * 0.2),
           Plain(kRim));
    c.Fill(0, top, side, side, RoundRect(2, 2, side - 2, side - 2, side * 0.15),
           [&](double, double y) {
             return f ? Mix(kAccent, 0xC07010, y / side) : Mix(kBodyLight, kBody, y / side);
           });
  }
  return Image(name, c, 2, side, side, 2);
}

// Frame 0 is off, frame 1 lit. Both shade outwards from a highlight up and left of the centre, at
// (5.5, 5.5) against (7, 7).
StoredSkinImage Led() {
  constexpr int kSide = 14;
  Canvas c(kSide, kSide * 2);
  for (int f = 0; f < 2; ++f) {
    c.Fill(0, f * kSide, kSide, kSide, Disc(7, 7, 6.5), Plain(kRim));
    c.Fill(0, f * kSide, kSide, kSide, Disc(7, 7, 5), [&](double x, double y) {
      return Mix(f ? 0xFFC0A0 : 0x80302A, f ? kLedOn : kLedOff, std::hypot(x - 5.5, y - 5.5) / 6);
    });
  }
  return Image(u"led", c, 2, kSide, kSide, 2);
}

// A peak meter: a dark well whose segments light from the bottom, green, then amber near the top.
StoredSkinImage BarGraph() {
  // Integer division makes kPitch 60 / 16 = 3, so the segments take 48 pixels and the top of the
  // well stays empty.
  constexpr int kW = 12, kH = 64, kSegments = 16, kPitch = (kH - 4) / kSegments;
  Canvas c(kW, kH * kMeterFrames);
  for (int f = 0; f < kMeterFrames; ++f) {
    const int top = f * kH;
    c.Fill(0, top, kW, kH, RoundRect(0.5, 0.5, kW - 0.5, kH - 0.5, 2), Plain(kRim));
    // Turns the frame into a count of lit segments: frame 0 gives 16 / 31 = 0, frame 1 gives 32 /
    // 31 = 1, and frame 31 gives 512 / 31 = 16, all of them.
    const int lit = (f * kSegments + kMeterFrames / 2) / (kMeterFrames - 1);
    for (int s = 0; s < kSegments; ++s) {
      // Segment 0 ends at y = 62 and each next one 3 higher; a segment is 2 pixels tall, which
      // leaves a gap of 1.
      const double bottom = kH - 2 - s * kPitch;
      const std::uint32_t on = s >= kSegments * 3 / 4 ? kAccent : 0x40D060;
      c.Fill(0, top, kW, kH, RoundRect(2.5, bottom - kPitch + 1, kW - 2.5, bottom, 0.5),
             Plain(s < lit ? on : Mix(on, kRim, 0.8)));
    }
  }
  return Image(u"bar_graph1", c, 0, kW, kH, kMeterFrames);
}

// The handle a joystick control moves about: one frame.
StoredSkinImage JoystickKnob() {
  constexpr int kSide = 20;
  Canvas c(kSide, kSide);
  c.Fill(0, 0, kSide, kSide, Disc(10, 10, 9.5), Plain(kRim));
  c.Fill(0, 0, kSide, kSide, Disc(10, 10, 7.5),
         [](double x, double y) { return Mix(0xFFD080, kAccent, std::hypot(x - 8, y - 8) / 8); });
  return Image(u"joystick_knob", c, 0, kSide, kSide, 1);
}

// Window colours are 0x00BBGGRR.
TextStyle Style(const char16_t* category, const char16_t* face, std::int32_t size,
                std::uint32_t colour, std::int32_t flags) {
  TextStyle style = MakeTextStyle(category, colour);
  style.face = face;
  style.size = size;
  style.flags = kStyleTransparent | flags;
  return style;
}

// Each image with what draws it, drawn on the first ask and kept for the process.
struct DrawnImage {
  const char16_t* name;
  StoredSkinImage (*draw)();
  // A once_flag can be neither copied nor moved, so entries are built in place and reached by
  // reference.
  std::once_flag drawn;
  StoredSkinImage image;
};

// Captureless lambdas fit the functions that take arguments to the plain draw pointer. Lookups
// compare the first name of an entry; the one inside the lambda goes into the stored image.
DrawnImage kImages[] = {
    {u"background", Background, {}, {}},
    {u"knob_med", [] { return Knob(u"knob_med", 40); }, {}, {}},
    {u"knob_sm", [] { return Knob(u"knob_sm", 24); }, {}, {}},
    {u"vslider_med", [] { return Slider(u"vslider_med", true); }, {}, {}},
    {u"hslider_med", [] { return Slider(u"hslider_med", false); }, {}, {}},
    {u"button", [] { return Button(u"button", 24); }, {}, {}},
    {u"button_sm", [] { return Button(u"button_sm", 16); }, {}, {}},
    {u"led", Led, {}, {}},
    {u"bar_graph1", BarGraph, {}, {}},
    {u"switch_rotary", [] { return Knob(u"switch_rotary", 32); }, {}, {}},
    {u"joystick_knob", JoystickKnob, {}, {}},
};

std::vector<TextStyle> MakeStyles() {
  // Blue comes first here: kHeading is kAccent, 0xF0A030, with its bytes reversed.
  constexpr std::uint32_t kText = 0xE0DCD8, kHeading = 0x30A0F0, kTty = 0x90F0A0;
  return {Style(u"normal", u"DejaVu Sans", 12, kText, 0),
          Style(u"control_label", u"DejaVu Sans", 11, kText, kStyleCentred),
          Style(u"control_edit", u"DejaVu Sans Mono", 12, kText, 0),
          Style(u"panel_group", u"DejaVu Sans", 11, kText, kStyleBold),
          Style(u"tty", u"Arial", 12, kTty, 0),
          Style(u"heading 1", u"DejaVu Sans", 18, kHeading, kStyleBold),
          Style(u"heading 2", u"DejaVu Sans", 15, kHeading, kStyleBold),
          Style(u"heading 3", u"DejaVu Sans", 13, kText, kStyleBold),
          Style(u"user 1", u"DejaVu Sans", 12, kHeading, 0),
          Style(u"user 2", u"DejaVu Sans", 10, kText, 0),
          Style(u"user 3", u"DejaVu Sans Mono", 12, kTty, 0)};
}

}  // namespace

const std::vector<TextStyle>& DefaultSkinStyles() {
  static const std::vector<TextStyle> styles = MakeStyles();
  return styles;
}

const StoredSkinImage* DefaultSkinImage(std::u16string_view name) {
  for (DrawnImage& entry : kImages)
    if (entry.name == name) {
      // Callers asking for the same entry wait until its drawing ends; other entries are not held
      // up. If drawing throws, the flag stays open, nothing is counted and the next call draws
      // again.
      std::call_once(entry.drawn, [&entry] {
        entry.image = entry.draw();
        // Relaxed order is enough for a mere count; call_once itself makes the finished image
        // visible to other threads.
        drawnImages.fetch_add(1, std::memory_order_relaxed);
      });
      return &entry.image;
    }
  return nullptr;
}

std::int32_t DefaultSkinImagesDrawn() { return drawnImages.load(std::memory_order_relaxed); }

}  // namespace quillon::skins
