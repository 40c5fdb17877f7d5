// Ctrl-G on the main screen over real tables: the range dialog and its rules, which
// fields become series, the chart shown as braille cells or as an image, F2 saving the
// frame as a PNG beside the table (decoded back and compared), the configured styles,
// the logarithmic error, Esc during the reading, and the screen and record given back.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/table.h"
#include "platform/display.h"
#include "platform/display_picture.h"
#include "platform/key_codes.h"
#include "session/session.h"
#include "session/view_state.h"
#include "support/decoded_image.h"
#include "support/key_steps.h"
#include "support/main_screen_driver.h"
#include "support/temp_dir.h"
#include "tools/chart.h"
#include "tools/gfx.h"

namespace kovu::testing {
namespace {

constexpr uint16_t kCtrlG = 7;
const uint16_t kF2 = function_key(2, 0), kF10 = function_key(10, 0);

// NAME C(8), QTY N(5) = record number * 3 % 17, PRICE N(8,2) = 10 + record number,
// RATE F(6,2) = 1.5.
TableSpec sales(int records) {
  TableSpec spec;
  spec.fields = {field("NAME", 'C', 8), field("QTY", 'N', 5), field("PRICE", 'N', 8, 2),
                 field("RATE", 'F', 6, 2)};
  spec.records = records;
  spec.value = [](int r, int f) -> std::string {
    char text[32];
    if (f == 0) std::snprintf(text, sizeof text, "n%d", r + 1);
    else if (f == 1) std::snprintf(text, sizeof text, "%5d", (r + 1) * 3 % 17);
    else if (f == 2) std::snprintf(text, sizeof text, "%8.2f", 10.0 + r + 1);
    else std::snprintf(text, sizeof text, "%6.2f", 1.5);
    return text;
  };
  return spec;
}

void mark(std::initializer_list<int> fields) {
  for (int f : fields) field_marks[f] = 1;
}

const GfxText* find_text(const std::string& text) {
  for (const GfxText& t : gfx.texts)
    if (t.text == text) return &t;
  return nullptr;
}

std::string picture_row(int row) {
  const Picture& p = headless_picture();
  std::string out;
  for (int c = 0; c < p.cols; ++c) {
    char32_t ch = p.cells[static_cast<size_t>(row) * p.cols + c].character;
    out += ch < 0x80 ? static_cast<char>(ch) : '#';
  }
  return out;
}

class ChartCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chart_settings = ChartSettings{};
    chart_settings.linear_scale = 1;
  }
  void TearDown() override { gfx_set_mode(kTextMode); }
  std::string table(const TableSpec& spec, const std::string& name = "sales.dbf") {
    std::string path = dir.file(name);
    EXPECT_EQ(make_table(path, spec), 0);
    return path;
  }
  TempDir dir;
};

TEST_F(ChartCommandTest, TwoFieldsChartedAsBrailleAndSavedAsPng) {
  const std::string path = table(sales(20));
  std::vector<uint8_t> frame;
  std::string hint, saved_status;
  bool dialog = false, restored = false;
  int32_t recno_after = 0;
  run_main_screen(path, 1, {
      [&] { keys({kKeyPgDn, kKeyPgDn}); },  // record 3
      [&] {
        mark({2, 3});
        keys({kCtrlG});
      },
      [&] {
        // Rows 10 to 15, columns 5 to 50; the frame on rows 1 to 4, columns 3 to 42.
        dialog = row_text(10, 5, 46) == std::string(46, ' ') &&
                 row_text(15, 5, 46) == std::string(46, ' ') &&
                 row_text(11, 8, 1) == "\xC9" && row_text(11, 47, 1) == "\xBB" &&
                 row_text(14, 8, 1) == "\xC8" && row_text(14, 47, 1) == "\xBC" &&
                 row_text(11, 14, 27) == " Records range for graphic " &&
                 row_text(12, 9, 27) == " Enter start record number:" &&
                 row_text(13, 9, 27) == " Enter  end  record number:" &&
                 row_text(12, 37, 10) == "         1" && row_text(13, 37, 10) == "        20";
        keys({kKeyEnter, kKeyEnter});
      },
      [&] {
        frame = gfx.frame;
        hint = headless_picture_status();
        keys({kF2});
      },
      [&] {
        saved_status = headless_picture_status();
        keys({kKeyEsc});
      },
      [&] {
        restored = !display_picture_shown() && screen_shows("Price") && screen_shows("n3");
        recno_after = table_recno(current_area);
        keys({kF10});
      },
  });
  EXPECT_TRUE(dialog) << screen_dump();
  EXPECT_EQ(headless_pictures_shown(), 1);
  EXPECT_EQ(hint, "F2 saves the chart as a PNG file; any other key goes back");
  EXPECT_EQ(saved_status, "Chart saved as " + dir.file("sales.png"));
  EXPECT_TRUE(restored) << screen_dump();
  EXPECT_EQ(recno_after, 3);

  // The picture: 24 rows of braille over 80 columns, the labels as characters.
  const Picture& p = headless_picture();
  ASSERT_EQ(p.rows, 24);
  ASSERT_EQ(p.cols, 80);
  int braille = 0;
  for (const PictureCell& c : p.cells) braille += c.character > 0x2800 && c.character <= 0x28FF;
  EXPECT_GT(braille, 100);
  EXPECT_NE(picture_row(23).find("1.0"), std::string::npos) << picture_row(23);
  EXPECT_NE(picture_row(23).find("20.0"), std::string::npos) << picture_row(23);
  EXPECT_NE(picture_row(0).find("30"), std::string::npos) << "the top value label: " << picture_row(0);

  // The PNG holds the frame exactly, in the adapter's colours.
  ASSERT_EQ(frame.size(), 640u * 480u);
  DecodedImage png;
  ASSERT_TRUE(decode_png(dir.file("sales.png"), &png));
  ASSERT_EQ(png.width, 640);
  ASSERT_EQ(png.height, 480);
  int coloured = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const uint8_t v = frame[static_cast<size_t>(y) * 640 + x];
      ASSERT_EQ(png.rgb(x, y), kVgaPalette[v]) << x << "," << y;
      coloured += v != 0;
    }
  EXPECT_GT(coloured, 1000);
  // Both series in their colours: the description's own, 1 and 2, for unset settings.
  bool blue = false, green = false;
  for (uint8_t v : frame) blue = blue || v == 1, green = green || v == 2;
  EXPECT_TRUE(blue && green);
}

TEST_F(ChartCommandTest, TheRangeIsBroughtInsideTheTable) {
  struct Case {
    int32_t start, end;
    const char* first_label;
    const char* last_label;  // nullptr: nothing is charted
  } cases[] = {
      {0, 10, "1.0", "10.0"},  {5, 50, "5.0", "20.0"}, {7, 7, "7.0", "20.0"},
      {12, 3, "12.0", "20.0"}, {25, 30, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const std::string path = table(sales(20));
    std::string first, last;
    bool shown = false;
    run_main_screen(path, 1, {
        [&] {
          mark({2});
          keys({kCtrlG});
        },
        [&] {
          keys({kKeySpace});
          type_text(std::to_string(c.start));
          keys({kKeyEnter, kKeySpace});
          type_text(std::to_string(c.end));
          keys({kKeyEnter});
        },
        [&] {
          shown = display_picture_shown();
          if (shown && c.first_label) {
            const GfxText* a = find_text(c.first_label);
            const GfxText* b = find_text(c.last_label);
            first = a ? a->text : "";
            last = b ? b->text : "";
            EXPECT_EQ(a->x, 45) << "the first label at the value axis";
            EXPECT_EQ(b->x, 610) << "the last at the end of the plot";
          }
          keys({kKeyEsc});
        },
        [&] { keys({kF10}); },
    });
    EXPECT_EQ(shown, c.last_label != nullptr) << c.start << ".." << c.end;
    if (c.last_label) {
      EXPECT_EQ(first, c.first_label) << c.start << ".." << c.end;
      EXPECT_EQ(last, c.last_label) << c.start << ".." << c.end;
    }
  }
}

TEST_F(ChartCommandTest, EscInTheDialogAndNoMarkedNumericFieldDoNothing) {
  const std::string path = table(sales(5));
  bool dialog_gone = false, no_dialog = false;
  run_main_screen(path, 1, {
      [&] {
        mark({1, 4});  // NAME and RATE: a character field and a float field
        keys({kCtrlG});
      },
      [&] {
        no_dialog = !screen_shows("Records range for graphic");
        mark({2});
        keys({kCtrlG});
      },
      [&] { keys({kKeyEsc}); },
      [&] {
        dialog_gone = !screen_shows("Records range for graphic") && screen_shows("Price");
        keys({kF10});
      },
  });
  EXPECT_TRUE(no_dialog);
  EXPECT_TRUE(dialog_gone);
  EXPECT_EQ(headless_pictures_shown(), 0);
}

TEST_F(ChartCommandTest, AtMostFifteenNumericFieldsInFieldOrder) {
  TableSpec spec;
  for (int f = 0; f < 17; ++f) {
    char name[8];
    std::snprintf(name, sizeof name, "N%d", f + 1);
    spec.fields.push_back(field(name, 'N', 6));
  }
  spec.records = 4;
  // Field k holds k; field 16 and 17 hold 900, which would raise the top label.
  spec.value = [](int, int f) { return std::to_string(f < 15 ? f + 1 : 900); };
  const std::string path = table(spec, "wide.dbf");
  bool fifteen = false, top_is_15 = false;
  run_main_screen(path, 1, {
      [&] {
        for (int f = 1; f <= 17; ++f) field_marks[f] = 1;
        keys({kCtrlG});
      },
      [&] { keys({kKeyEnter, kKeyEnter}); },
      [&] {
        int functions = 0;
        for (auto f : chart_series.function) functions += f != nullptr;
        fifteen = functions == 16;  // the record numbers and 15 fields
        top_is_15 = find_text(" 15") != nullptr && find_text("900") == nullptr;
        keys({kKeyEsc});
      },
      [&] { keys({kF10}); },
  });
  EXPECT_TRUE(fifteen);
  EXPECT_TRUE(top_is_15);
}

TEST_F(ChartCommandTest, ConfiguredStylesAndColoursAreUsed) {
  chart_settings.style[0] = 0x0200;  // filled squares
  chart_settings.colour[0] = 14;
  chart_settings.style[1] = static_cast<int16_t>(kStyleBars20);
  chart_settings.colour[1] = 0;      // a colour of 0 with a style is taken as it is
  chart_settings.label_decimals = 2;
  const std::string path = table(sales(6));
  bool checked = false;
  run_main_screen(path, 1, {
      [&] {
        mark({2, 3});
        keys({kCtrlG});
      },
      [&] { keys({kKeyEnter, kKeyEnter}); },
      [&] {
        checked = chart_colours.style[1] == 0x0200 && chart_colours.series[1] == 14 &&
                  chart_colours.style[2] == kStyleBars20 && chart_colours.series[2] == 0 &&
                  chart_colours.style[3] == kStyleLine && chart_colours.series[3] == 3 &&
                  find_text("16.00") != nullptr && std::string(chart_texts.y_format) == "%3.2f" &&
                  std::string(chart_texts.x_format) == "%-3.1f";
        keys({kKeyEsc});
      },
      [&] { keys({kF10}); },
  });
  EXPECT_TRUE(checked);
}

TEST_F(ChartCommandTest, LogarithmicScaleOfDataWithZeroShowsTheError) {
  chart_settings.linear_scale = 0;
  const std::string path = table(sales(17));  // QTY of record 17 is 0
  std::string row;
  run_main_screen(path, 1, {
      [&] {
        mark({2});
        keys({kCtrlG});
      },
      [&] { keys({kKeyEnter, kKeyEnter}); },
      [&] {
        row = picture_row(5);  // (100, 100): row 5, column 12
        keys({kKeyEsc});
      },
      [&] { keys({kF10}); },
  });
  EXPECT_EQ(row.substr(12, 34), "Error in data for logarithm scale!") << row;
}

TEST_F(ChartCommandTest, SixelTerminalsGetTheFrameAsAnImage) {
  const std::string path = table(sales(8));
  std::vector<uint8_t> frame;
  run_main_screen(path, 1, {
      [&] {
        headless_set_picture_kind(kPictureSixel, 1280, 960);
        mark({3});
        keys({kCtrlG});
      },
      [&] { keys({kKeyEnter, kKeyEnter}); },
      [&] {
        frame = gfx.frame;
        keys({kKeyEsc});
      },
      [&] {
        // Without a size in pixels the cells are used.
        headless_set_picture_kind(kPictureSixel, 0, 0);
        keys({kCtrlG});
      },
      [&] { keys({kKeyEnter, kKeyEnter}); },
      [&] {
        EXPECT_FALSE(headless_picture().is_image());
        EXPECT_EQ(headless_picture().rows, 24);
        keys({kKeyEsc});
      },
      [&] { keys({kF10}); },
  });
  EXPECT_EQ(headless_pictures_shown(), 2);
}

TEST_F(ChartCommandTest, SixelImageIsTheFrameTwiceAsLarge) {
  const std::string path = table(sales(8));
  std::vector<uint8_t> frame;
  Picture picture;
  run_main_screen(path, 1, {
      [&] {
        headless_set_picture_kind(kPictureSixel, 1280, 960);
        mark({3});
        keys({kCtrlG});
      },
      [&] { keys({kKeyEnter, kKeyEnter}); },
      [&] {
        frame = gfx.frame;
        picture = headless_picture();
        keys({kKeyEsc});
      },
      [&] { keys({kF10}); },
  });
  ASSERT_TRUE(picture.is_image());
  ASSERT_EQ(picture.width, 1280);
  ASSERT_EQ(picture.height, 960);
  for (int y = 0; y < 960; ++y)
    for (int x = 0; x < 1280; ++x)
      ASSERT_EQ(picture.pixels[static_cast<size_t>(y) * 1280 + x],
                frame[static_cast<size_t>(y / 2) * 640 + x / 2]);
}

TEST_F(ChartCommandTest, EscWhileReadingAsksAndCancelStopsTheChart) {
  const std::string path = table(sales(10000));
  bool asked = false, progress = false;
  int32_t recno_after = 0;
  run_main_screen(path, 1, {
      [&] { keys({kKeyPgDn}); },  // record 2
      [&] {
        mark({2, 3});
        keys({kCtrlG});
      },
      [&] { keys({kKeyEnter, kKeyEnter, kKeyEsc}); },
      [&] {
        asked = screen_shows(" Interupted by user ");
        progress = screen_shows(" Graphic ") && screen_shows("Records 1 - 10000");
        keys({kKeyLeft, kKeyEnter});
      },
      [&] {
        recno_after = table_recno(current_area);
        keys({kF10});
      },
  });
  EXPECT_TRUE(asked);
  EXPECT_TRUE(progress);
  EXPECT_EQ(headless_pictures_shown(), 0);
  EXPECT_EQ(recno_after, 2);
  EXPECT_EQ(gfx_mode(), kTextMode);
}

TEST_F(ChartCommandTest, AFailedSaveSaysWhyAndTheChartStays) {
  const std::string path = table(sales(5));
  // A directory holds the PNG's name: the file cannot be put there.
  ASSERT_EQ(mkdir(dir.file("sales.png").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.file("sales.png/inside").c_str(), 0755), 0);
  std::string said;
  bool still_shown = false;
  run_main_screen(path, 1, {
      [&] {
        mark({2});
        keys({kCtrlG});
      },
      [&] { keys({kKeyEnter, kKeyEnter}); },
      [&] { keys({kF2}); },
      [&] {
        said = headless_picture_status();
        still_shown = display_picture_shown();
        keys({kKeyEsc});
      },
      [&] { keys({kF10}); },
  });
  EXPECT_EQ(said, "Chart not saved as " + dir.file("sales.png") + ": Is a directory");
  EXPECT_TRUE(still_shown);
  std::string listing;
  run_command("ls -A " + dir.path(), &listing);
  EXPECT_EQ(listing, "sales.dbf\nsales.png\n") << "no work file is left behind";
}

}  // namespace
}  // namespace kovu::testing
