// The expression language: the compiled form byte for byte, the lexical and
// precedence rules, the functions, and evaluation against real tables.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/expr.h"
#include "engine/field_access.h"
#include "engine/table.h"
#include "platform/clock.h"
#include "support/table_files.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {


// A value as a test sees it: its type and its bytes (numbers and logicals decoded).
struct Result {
  bool ok = false;
  char type = 0;
  std::string text;
  double number = 0;
  bool logical = false;
};

Result evaluate_form(const unsigned char* form) {
  Result r;
  const unsigned char* value = expr_evaluate(form);
  if (!value) return r;
  r.ok = true;
  r.type = expr_type();
  if (r.type == 'N') std::memcpy(&r.number, value, 8);
  if (r.type == 'L') {
    int16_t v;
    std::memcpy(&v, value, 2);
    r.logical = v != 0;
  }
  if (r.type == 'C' || r.type == 'D') {
    r.text.assign(reinterpret_cast<const char*>(value), expr_length());
    EXPECT_EQ(value[expr_length()], '\0') << "a result that fits is NUL-terminated";
  }
  return r;
}

Result evaluate(const std::string& text) {
  unsigned char* form = nullptr;
  int length = expr_compile(text.c_str(), &form);
  EXPECT_GT(length, 0) << "does not compile: " << text;
  if (length < 0) return Result{};
  Result r = evaluate_form(form);
  expr_free(form);
  return r;
}

bool compiles(const std::string& text) {
  unsigned char* form = nullptr;
  int length = expr_compile(text.c_str(), &form);
  if (length < 0) {
    EXPECT_EQ(form, nullptr);
    return false;
  }
  expr_free(form);
  return true;
}

std::vector<unsigned char> number_element(double x) {
  std::vector<unsigned char> e{3};
  uint64_t bits;
  std::memcpy(&bits, &x, 8);
  for (int k = 0; k < 8; ++k) e.push_back(static_cast<unsigned char>(bits >> (8 * k)));
  return e;
}

std::vector<unsigned char> field_element(FieldRef ref) {
  uint32_t bits = static_cast<uint32_t>(ref);
  return {81, static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
          static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
}

// The whole form a compilation must give: area, source text, then the elements.
std::vector<unsigned char> whole_form(int area, const std::string& source,
                                      std::vector<std::vector<unsigned char>> elements) {
  std::vector<unsigned char> form = number_element(area);
  form.push_back(2);
  form.push_back(static_cast<unsigned char>(source.size() + 1));
  form.insert(form.end(), source.begin(), source.end());
  form.push_back(0);
  for (const auto& e : elements) form.insert(form.end(), e.begin(), e.end());
  return form;
}

std::vector<unsigned char> compiled(const std::string& text) {
  unsigned char* form = nullptr;
  int length = expr_compile(text.c_str(), &form);
  if (length < 0) return {};
  std::vector<unsigned char> bytes(form, form + length);
  expr_free(form);
  return bytes;
}

class Expressions : public ::testing::Test {
 protected:
  void SetUp() override {
    platform_set_today_for_tests({2024, 3, 9});
    const FieldSpec fields[] = {
        testing::field_spec("NAME", 'C', 12),   testing::field_spec("CITY", 'C', 8),  testing::field_spec("AMT", 'N', 8, 2),
        testing::field_spec("QTY", 'N', 4),     testing::field_spec("PAID", 'L', 1),  testing::field_spec("BORN", 'D', 8),
        testing::field_spec("NOTES", 'M', 10),  testing::field_spec("RATE", 'F', 7, 3), testing::field_spec("A", 'L', 1),
        testing::field_spec("B", 'L', 1),       testing::field_spec("X", 'N', 3),     testing::field_spec("BIG", 'C', 1200),
    };
    area = table_create(dir.file("clients"), 12, fields, true);
    ASSERT_GE(area, 0);
    add("Smithson", "KAZAN", 12.5, 3, 1, "19991231", 0.125, 1, 0, 2);
    add("ivanov", "MOSCOW", -3.25, 0, 0, "20000229", 0, 0, 1, 0);
    add("Petrov", "KAZAN", 0, 10, 1, "        ", 1, 1, 1, 7);
    // Record 2 is marked for deletion.
    ASSERT_EQ(table_go(area, 2), 0);
    table_area(area)->record[0] = '*';
    ASSERT_EQ(table_write_record(area, 2), 0);

    const FieldSpec rate_fields[] = {testing::field_spec("CODE", 'C', 3), testing::field_spec("NAME", 'C', 6)};
    rates = table_create(dir.file("rates"), 2, rate_fields, true);
    ASSERT_GE(rates, 0);
    ASSERT_EQ(field_store(field_by_name("CODE"), "USD"), 0);
    ASSERT_EQ(field_store(field_by_name("NAME"), "dollar"), 0);
    ASSERT_EQ(table_write_record(rates, 0), 0);
    table_select(area);
    ASSERT_EQ(table_go(area, 1), 0);
  }
  void TearDown() override {
    engine_shutdown();
    platform_set_today_for_tests({0, 0, 0});
  }
  void add(const char* name, const char* city, double amt, int16_t qty, int16_t paid,
           const char* born, double rate, int16_t a, int16_t b, int16_t x) {
    table_select(area);
    std::memset(table_area(area)->record, ' ', table_area(area)->record_length);
    ASSERT_EQ(field_store(field_by_name("NAME"), name), 0);
    ASSERT_EQ(field_store(field_by_name("CITY"), city), 0);
    ASSERT_EQ(field_store(field_by_name("AMT"), &amt), 0);
    ASSERT_EQ(field_store(field_by_name("QTY"), &qty), 0);
    ASSERT_EQ(field_store(field_by_name("PAID"), &paid), 0);
    if (born[0] != ' ') {
      ASSERT_EQ(field_store(field_by_name("BORN"), born), 0);
    }
    ASSERT_EQ(field_store(field_by_name("RATE"), &rate), 0);
    ASSERT_EQ(field_store(field_by_name("A"), &a), 0);
    ASSERT_EQ(field_store(field_by_name("B"), &b), 0);
    ASSERT_EQ(field_store(field_by_name("X"), &x), 0);
    ASSERT_EQ(table_write_record(area, 0), 0);
  }

  testing::TempDir dir;
  int area = -1, rates = -1;
};

TEST_F(Expressions, CompiledFormIsByteExact) {
  FieldRef name = field_by_name("NAME"), x = field_by_name("X");
  struct Case {
    const char* text;
    std::vector<std::vector<unsigned char>> elements;
  };
  const Case cases[] = {
      {"1+2", {{4}, number_element(2), number_element(1)}},
      {"1+2*3", {{4}, {6}, number_element(3), number_element(2), number_element(1)}},
      {"2^3^2", {{8}, number_element(2), {8}, number_element(3), number_element(2)}},
      {"1-2-3", {{5}, number_element(3), {5}, number_element(2), number_element(1)}},
      {"-X", {{5}, field_element(x), number_element(0)}},
      {"1.AND.X", {{9}, field_element(x), number_element(1)}},
      {"NAME = 'AB'", {{16}, {2, 2, 'A', 'B'}, field_element(name)}},
      {".NOT. .T. .OR. .F.", {{10}, {1}, {11}, {0}}},
      {"STR(X, 3)", {{25, 2}, number_element(3), field_element(x)}},
      {"RECNO()", {{22, 0}}},
      {"STR(X,)", {{25, 1}, field_element(x)}},
      {"X ** 2 # 4", {{17}, number_element(4), {8}, number_element(2), field_element(x)}},
      {"(1+2)*3", {{6}, number_element(3), {4}, number_element(2), number_element(1)}},
      {"'a' .IN. \"ab\"", {{18}, {2, 2, 'a', 'b'}, {2, 1, 'a'}}},
      {"1e2 != 1.5E-1", {{17}, number_element(0.15), number_element(100)}},
      // The xBase family's forms: '$' is the element of .IN., '==' and the functions
      // have codes of their own.
      {"'a' $ NAME", {{18}, field_element(name), {2, 1, 'a'}}},
      {"X == 2", {{33}, number_element(2), field_element(x)}},
      {"X = 1 == .T.", {{33}, {0}, {16}, number_element(1), field_element(x)}},
      {"LEFT(NAME, 2)", {{34, 2}, number_element(2), field_element(name)}},
      {"padl(NAME, X, '*')", {{42, 3}, {2, 1, '*'}, field_element(x), field_element(name)}},
      {"STOD('20240309')", {{47, 1}, {2, 8, '2', '0', '2', '4', '0', '3', '0', '9'}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(compiled(c.text), whole_form(area, c.text, c.elements)) << c.text;
  unsigned char* form = nullptr;
  expr_compile("1+2", &form);
  EXPECT_STREQ(expr_source(form), "1+2");
  expr_free(form);
}

TEST_F(Expressions, RefusesWhatDoesNotCompile) {
  const char* refused[] = {
      "A.AND.B",        // one name
      ".5",             // not a number
      "SUBST(NAME, 1, 2)", "NOSUCH",  "NOSUCH(1)", "'open",      "(1+2",
      "1 +",            "1 @ 2",      "1 ! 2",   "",             "  ",
      "STR(1",          "STR(1 2)",   "(1, 2)",  "A .NOT. B",    "NOSUCH->NAME",
      "CLIENTSXXX->NAME", "RATES->NOPE", "RATES->", "1 +* 2",    "NAME = ",
      "NAME == ",       "NAME === 'A'", "NAME $",  "$ NAME",      "LEFTX(NAME, 1)",
      "LEF(NAME, 1)",   "TRIM(NAME",  "TRIM NAME",
      ".NOT.",          ".TRUEX",     "NAME NAME", "A.OR.B",     "NAME ( )",
  };
  for (const char* text : refused) EXPECT_FALSE(compiles(text)) << text;
  const char* accepted[] = {
      "A .AND. B", "0.5",       "1.AND.X",   "1.and.X", "-X",       "+X",
      "'x' + \"y\"", "str(1)",  "DeLeTeD()", "A .OR.B",  ".t. .and. .F.",
      "RATES->CODE = 'USD'",    "rates->code", "CLIENTS->NAME", "upper ( NAME )",
      "'a'$NAME",  "X==2",  "AllTrim(NAME)", "round(AMT, 1)", "empty(BORN)", "Int(-X)",
  };
  for (const char* text : accepted) EXPECT_TRUE(compiles(text)) << text;
}

TEST_F(Expressions, RefusesWhatPassesTheLimits) {
  EXPECT_TRUE(compiles(std::string(64, '(') + "1" + std::string(64, ')')));
  EXPECT_FALSE(compiles(std::string(65, '(') + "1" + std::string(65, ')')));
  std::string nested;  // each level leaves an operator and a marker pending
  for (int k = 0; k < 32; ++k) nested += "1+(";
  EXPECT_TRUE(compiles(nested + "1" + std::string(32, ')')));
  EXPECT_FALSE(compiles(nested + "1+(1" + std::string(33, ')')));
  std::string source = "'" + std::string(249, 'x') + "'";
  EXPECT_TRUE(compiles(source + "+''"));    // 254 characters of source
  EXPECT_FALSE(compiles(source + "+'x'"));   // 255
  EXPECT_FALSE(compiles(std::string(300, ' ') + "1"));
}

TEST_F(Expressions, EvaluatesOperatorsAndTheirRules) {
  struct Case {
    const char* text;
    char type;
    const char* text_value;
    double number;
  };
  const Case cases[] = {
      {"2^3^2", 'N', nullptr, 64},
      {"2**3**2", 'N', nullptr, 64},
      {"1+2*3", 'N', nullptr, 7},
      {"(1+2)*3", 'N', nullptr, 9},
      {"10/0", 'N', nullptr, 0},
      {"10/4", 'N', nullptr, 2.5},
      {"7-2-1", 'N', nullptr, 4},
      {"-X", 'N', nullptr, -2},
      {"2*-3", 'N', nullptr, -6},
      {"2*-X", 'N', nullptr, -2},         // the 0 of 0 - X binds first: 2*0 - X
      {"1+2) and whatever", 'N', nullptr, 3},
      {"1, 2", 'N', nullptr, 1},
      {"'AB  ' - 'CD'", 'C', "ABCD  ", 0},
      {"'AB  ' + 'CD'", 'C', "AB  CD", 0},
      {"'    ' - 'CD'", 'C', "CD    ", 0},
      {"'' + ''", 'C', "", 0},
      {"AMT * 2", 'N', nullptr, 25},
      {"RATE", 'N', nullptr, 0.125},
      {"QTY + AMT", 'N', nullptr, 15.5},
  };
  for (const auto& c : cases) {
    Result r = evaluate(c.text);
    ASSERT_TRUE(r.ok) << c.text;
    EXPECT_EQ(r.type, c.type) << c.text;
    if (c.type == 'N') {
      EXPECT_DOUBLE_EQ(r.number, c.number) << c.text;
    }
    if (c.type == 'C') {
      EXPECT_EQ(r.text, c.text_value) << c.text;
    }
  }
}

TEST_F(Expressions, EvaluatesConditions) {
  struct Case {
    const char* text;
    bool expected;
  };
  const Case cases[] = {
      {"NAME = 'Smith'", true},        // compared over the shorter length
      {"'' = NAME", true},
      {"NAME = 'Smithsonian'", false},  // the blanks of the field count
      {"NAME = 'Smithson  '", true},
      {"NAME = 'Smyth'", false},
      {"NAME <> 'Smyth'", true},
      {"NAME # 'Smith'", false},
      {"CITY = 'KAZAN' .AND. AMT > 0", true},
      {"CITY = 'KAZAN' .AND. AMT < 0", false},
      {"CITY = 'MOSCOW' .OR. QTY >= 3", true},
      {".NOT. PAID", false},
      {".NOT. .NOT. PAID", true},
      {"!PAID", false},
      {"!!PAID", true},
      {"! PAID .OR. QTY >= 3", true},
      {"NAME != 'Smyth'", true},
      {"A .AND. B", false},
      {"A .OR. B", true},
      {"1.AND.X", false},  // gives the dot back: then 1 .AND. X, refused by type below
      {"BORN > CTOD('19991230')", true},
      {"BORN = CTOD('1999')", false},   // CTOD pads with blanks
      {"BORN = CTOD('19991231')", true},
      {"DTOS(BORN) = '19991231'", true},
      {"'AZ' .IN. CITY", true},
      {"'' .IN. CITY", true},
      {"'Q' .IN. CITY", false},
      {"'KAZANS' .IN. CITY", false},
      {"UPPER(NAME) = 'SMITHSON'", true},
      {"1 < 2 .AND. 'b' > 'a'", true},
      {"2 <= 2 .AND. 3 >= 4", false},
      {"1 != 2", true},
      {".T. .AND. .F. .OR. .T.", true},
      {"DELETED()", false},
      {"IIF(PAID, 'yes', 'no') = 'yes'", true},
  };
  for (const auto& c : cases) {
    if (std::string(c.text) == "1.AND.X") continue;
    Result r = evaluate(c.text);
    ASSERT_TRUE(r.ok) << c.text;
    EXPECT_EQ(r.type, 'L') << c.text;
    EXPECT_EQ(r.logical, c.expected) << c.text;
  }
}

TEST_F(Expressions, EvaluatesFunctions) {
  struct Case {
    const char* text;
    char type;
    const char* text_value;
    double number;
  };
  const Case cases[] = {
      // No width: 10; no decimals: none (the rounded integer), as other xBase programs
      // compute it for their index keys.
      {"STR(3.14159)", 'C', "         3", 0},
      {"STR(42)", 'C', "        42", 0},
      {"STR(7, 4)", 'C', "   7", 0},
      {"STR(-7.6, 4)", 'C', "  -8", 0},
      {"STR(5, 3, 0)", 'C', "  5", 0},
      {"STR(12345, 3, 0)", 'C', "***", 0},
      {"STR(-1.5, 6.9, 1.9)", 'C', "  -1.5", 0},  // width and decimals truncated
      {"STR(AMT, 8, 2)", 'C', "   12.50", 0},
      {"VAL('  12.5abc')", 'N', nullptr, 12.5},
      {"VAL('abc')", 'N', nullptr, 0},
      {"VAL(SUBSTR('12345', 1, 2))", 'N', nullptr, 12},
      {"SUBSTR('HELLO', 0, 2)", 'C', "HE", 0},
      {"SUBSTR('HELLO', 4, 10)", 'C', "LO", 0},
      {"SUBSTR('HELLO', 9, 3)", 'C', "O", 0},
      {"SUBSTR('HELLO', 2, 0)", 'C', "", 0},
      {"SUBSTR('', 1, 3)", 'C', "", 0},
      {"SUBSTR(NAME, 2, 3)", 'C', "mit", 0},
      {"IIF(X > 1, 'A', 'B')", 'C', "A", 0},
      {"IIF(X > 5, 1, 2)", 'N', nullptr, 2},
      {"IIF(.T., 1, 2, 'extra')", 'N', nullptr, 1},
      {"UPPER('abc xyz 1')", 'C', "ABC XYZ 1", 0},
      {"UPPER('\xa0\xe0')", 'C', "\xa0\xe0", 0},  // only a to z change
      {"DTOC(BORN)", 'C', "19991231", 0},
      {"DTOS(BORN)", 'C', "19991231", 0},
      {"CTOD('20011')", 'D', "20011   ", 0},
      {"CTOD('2001123199')", 'D', "20011231", 0},
      {"DATE()", 'D', "20240309", 0},
      {"DTOS(DATE())", 'C', "20240309", 0},
      {"RECNO()", 'N', nullptr, 1},
      {"RECCOUNT()", 'N', nullptr, 3},
      {"DEL()", 'C', " ", 0},
      {"NAME", 'C', "Smithson    ", 0},
      {"BORN", 'D', "19991231", 0},
      {"RATES->CODE + RATES->NAME", 'C', "USDdollar", 0},
      {"rates->name + NAME", 'C', "dollarSmithson    ", 0},
  };
  for (const auto& c : cases) {
    Result r = evaluate(c.text);
    ASSERT_TRUE(r.ok) << c.text;
    EXPECT_EQ(r.type, c.type) << c.text;
    if (c.type == 'N') {
      EXPECT_DOUBLE_EQ(r.number, c.number) << c.text;
    }
    if (c.type == 'C' || c.type == 'D') {
      EXPECT_EQ(r.text, c.text_value) << c.text;
    }
  }
  EXPECT_EQ(evaluate("STR(1, 1e300, 0)").text, std::string(127, ' ') + "1");
  Result time = evaluate("TIME()");
  ASSERT_TRUE(time.ok);
  ASSERT_EQ(time.text.size(), 8u);
  for (int k : {0, 1, 3, 4, 6, 7}) EXPECT_TRUE(time.text[k] >= '0' && time.text[k] <= '9');
  EXPECT_EQ(time.text[2], ':');
  EXPECT_EQ(time.text[5], ':');
}

TEST_F(Expressions, EvaluationErrors) {
  const char* failing[] = {
      ".NOT. A = B",           // (.NOT. A) = B: comparisons refuse logical values
      "1.AND.X",               // 1 .AND. X: .AND. wants logical values
      "IIF(X > 1, 'A', 5)",    // branch types differ
      "SUBSTR('HELLO', 2)",    // three arguments required
      "IIF(.T., 1)",           "STR()",        "STR('1')",    "VAL(1)",
      "UPPER(1)",              "DTOS(NAME)",   "CTOD(1)",     "DTOC()",
      "1 + 'A'",               "'A' * 'B'",    ".T. = .T.",   "NAME .IN. 1",
      "BORN + 1",              "NOTES",        "NOTES = ''",  "-NAME",
      "IIF(.T., 1, 2, 'a' + 1)", // arguments beyond the third are evaluated
      "BIG + BIG + BIG",       // more than the work buffer holds
      "IIF(1, 2, 3)",
  };
  for (const char* text : failing) {
    unsigned char* form = nullptr;
    ASSERT_GT(expr_compile(text, &form), 0) << text;
    EXPECT_EQ(expr_evaluate(form), nullptr) << text;
    expr_free(form);
  }
  EXPECT_EQ(expr_evaluate(nullptr), nullptr);
  Result big = evaluate("BIG + BIG");
  EXPECT_TRUE(big.ok);
  EXPECT_EQ(big.text.size(), 2400u);
}

TEST_F(Expressions, RecordFunctionsFollowTheCompiledArea) {
  unsigned char* recno = nullptr;
  unsigned char* deleted = nullptr;
  unsigned char* flag = nullptr;
  unsigned char* paid = nullptr;
  ASSERT_GT(expr_compile("RECNO() * 100 + RECCOUNT()", &recno), 0);
  ASSERT_GT(expr_compile("DELETED()", &deleted), 0);
  ASSERT_GT(expr_compile("DEL()", &flag), 0);
  ASSERT_GT(expr_compile("PAID", &paid), 0);
  struct {
    int record;
    double number;
    bool deleted;
    const char* flag;
    bool paid;
  } cases[] = {{1, 103, false, " ", true}, {2, 203, true, "*", false}, {3, 303, false, " ", true}};
  for (const auto& c : cases) {
    ASSERT_EQ(table_go(area, c.record), 0);
    // Another table is current while the forms are evaluated; it stays current.
    table_select(rates);
    EXPECT_DOUBLE_EQ(evaluate_form(recno).number, c.number);
    EXPECT_EQ(evaluate_form(deleted).logical, c.deleted);
    EXPECT_EQ(evaluate_form(flag).text, c.flag);
    EXPECT_EQ(evaluate_form(paid).logical, c.paid);
    EXPECT_EQ(table_current(), rates);
  }
  unsigned char* failing = nullptr;
  table_select(area);
  ASSERT_GT(expr_compile("NOTES", &failing), 0);
  table_select(rates);
  EXPECT_EQ(expr_evaluate(failing), nullptr);
  EXPECT_EQ(table_current(), rates);
  for (unsigned char* f : {recno, deleted, flag, paid, failing}) expr_free(f);
}

TEST_F(Expressions, EveryFieldTypeHasItsValue) {
  struct {
    const char* field;
    char type;
  } cases[] = {{"NAME", 'C'}, {"AMT", 'N'}, {"QTY", 'N'}, {"PAID", 'L'},
               {"BORN", 'D'}, {"RATE", 'N'}, {"X", 'N'}};
  for (const auto& c : cases) {
    Result r = evaluate(c.field);
    ASSERT_TRUE(r.ok) << c.field;
    EXPECT_EQ(r.type, c.type) << c.field;
    EXPECT_EQ(expr_type(), c.type) << c.field;
  }
  EXPECT_DOUBLE_EQ(evaluate("AMT").number, 12.5);
  ASSERT_EQ(table_go(area, 3), 0);
  EXPECT_EQ(evaluate("BORN").text, "        ");
  EXPECT_EQ(evaluate("AMT").number, 0);
}

TEST_F(Expressions, FiltersTheSharedOrdersTable) {
  if (!testing::fixtures_present()) GTEST_SKIP() << "no shared fixtures";
  testing::copy_file(testing::fixture_path("orders.dbf"), dir.file("orders.dbf"));
  int orders = table_open(dir.file("orders.dbf"));
  ASSERT_GE(orders, 0);
  unsigned char* form = nullptr;
  ASSERT_GT(expr_compile("DELETED() .AND. AMOUNT <> 0 .OR. .NOT. DELETED()", &form), 0);
  unsigned char* key = nullptr;
  ASSERT_GT(expr_compile("UPPER(CUSTOMER) + DTOS(ODATE)", &key), 0);
  int32_t count = table_record_count(orders);
  ASSERT_EQ(count, 20000);
  int deleted = 0;
  unsigned char* is_deleted = nullptr;
  ASSERT_GT(expr_compile("DELETED()", &is_deleted), 0);
  for (int32_t n = 1; n <= count; n += 7) {
    ASSERT_EQ(table_go(orders, n), 0);
    Result d = evaluate_form(is_deleted);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.logical, table_area(orders)->record[0] == '*');
    deleted += d.logical;
    Result k = evaluate_form(key);
    ASSERT_TRUE(k.ok);
    EXPECT_EQ(k.text.size(), 32u);
  }
  EXPECT_GT(deleted, 0);
  for (unsigned char* f : {form, key, is_deleted}) expr_free(f);
}

TEST_F(Expressions, XBaseOperatorsContainAndCompareExactly) {
  struct Case {
    const char* text;
    bool expected;
  };
  const Case cases[] = {
      {"'AZ' $ CITY", true},
      {"'Q' $ CITY", false},
      {"'' $ CITY", true},
      {"'KAZANS' $ CITY", false},
      {"'Smith' $ NAME .AND. QTY == 3", true},
      // '=' compares over the shorter length; '==' wants the same length and bytes.
      {"NAME = 'Smith'", true},
      {"NAME == 'Smith'", false},
      {"NAME == 'Smithson'", false},  // the field's trailing blanks count
      {"NAME == 'Smithson    '", true},
      {"TRIM(NAME) == 'Smithson'", true},
      {"'' == NAME", false},
      {"'' == ''", true},
      {"CITY == 'KAZAN   '", true},
      {"X == 2", true},
      {"X == 2.5", false},
      {"1 + 1 == 2", true},            // arithmetic binds tighter
      {"BORN == STOD('19991231')", true},
      {"BORN == STOD('1999123')", false},
      {"PAID == .T.", true},
      {".T. == .F.", false},
      {"A == B", false},
      {"X = 2 == .T.", true},          // (X = 2) == .T., left to right
  };
  for (const auto& c : cases) {
    Result r = evaluate(c.text);
    ASSERT_TRUE(r.ok) << c.text;
    EXPECT_EQ(r.type, 'L') << c.text;
    EXPECT_EQ(r.logical, c.expected) << c.text;
  }
}

TEST_F(Expressions, XBaseFunctions) {
  struct Case {
    const char* text;
    char type;
    const char* text_value;
    double number;
  };
  const Case cases[] = {
      {"LEFT('HELLO', 2)", 'C', "HE", 0},
      {"LEFT('HELLO', 2.9)", 'C', "HE", 0},
      {"LEFT('HELLO', 0)", 'C', "", 0},
      {"LEFT('HELLO', -1)", 'C', "", 0},
      {"LEFT('HELLO', 9)", 'C', "HELLO", 0},
      {"LEFT(NAME, 5)", 'C', "Smith", 0},
      {"RIGHT('HELLO', 2)", 'C', "LO", 0},
      {"RIGHT('HELLO', 9)", 'C', "HELLO", 0},
      {"RIGHT('HELLO', 0)", 'C', "", 0},
      {"RIGHT(NAME, 5)", 'C', "n    ", 0},
      {"TRIM(NAME)", 'C', "Smithson", 0},
      {"RTRIM('  a b  ')", 'C', "  a b", 0},
      {"LTRIM('  a b  ')", 'C', "a b  ", 0},
      {"ALLTRIM('  a b  ')", 'C', "a b", 0},
      {"TRIM('    ')", 'C', "", 0},
      {"ALLTRIM('')", 'C', "", 0},
      {"TRIM(CITY) + '/' + TRIM(NAME)", 'C', "KAZAN/Smithson", 0},
      {"LEN(NAME)", 'N', nullptr, 12},
      {"LEN(TRIM(NAME))", 'N', nullptr, 8},
      {"LEN('')", 'N', nullptr, 0},
      {"PADL('ab', 5)", 'C', "   ab", 0},
      {"PADR('ab', 5)", 'C', "ab   ", 0},
      {"PADL('ab', 5, '*')", 'C', "***ab", 0},
      {"PADR('ab', 5, '-=')", 'C', "ab---", 0},  // the first character of the fill
      {"PADR('ab', 4, '')", 'C', "ab  ", 0},
      {"PADL('abcdef', 3)", 'C', "abc", 0},      // a longer text keeps its first n
      {"PADR('abcdef', 3)", 'C', "abc", 0},
      {"PADL('ab', 0)", 'C', "", 0},
      {"PADL('ab', -2)", 'C', "", 0},
      {"PADL(TRIM(NAME), 10, '.')", 'C', "..Smithson", 0},
      {"PADL(BORN, 10)", 'C', "  19991231", 0},
      {"ABS(-3.25)", 'N', nullptr, 3.25},
      {"ABS(AMT)", 'N', nullptr, 12.5},
      {"ABS(0 - AMT)", 'N', nullptr, 12.5},
      {"INT(7.9)", 'N', nullptr, 7},
      {"INT(-7.9)", 'N', nullptr, -7},
      {"INT(AMT)", 'N', nullptr, 12},
      {"ROUND(2.5, 0)", 'N', nullptr, 3},
      {"ROUND(-2.5, 0)", 'N', nullptr, -3},
      {"ROUND(2.4999, 0)", 'N', nullptr, 2},
      {"ROUND(1.005, 2)", 'N', nullptr, 1.01},   // the decimal half, not its binary value
      {"ROUND(0.125, 2)", 'N', nullptr, 0.13},
      {"ROUND(1234.5678, 2)", 'N', nullptr, 1234.57},
      {"ROUND(1250, -2)", 'N', nullptr, 1300},
      {"ROUND(-1249, -2)", 'N', nullptr, -1200},
      {"ROUND(AMT, 0)", 'N', nullptr, 13},
      {"ROUND(7, 400)", 'N', nullptr, 7},
      {"ROUND(7, -400)", 'N', nullptr, 0},
      {"STOD('19991231')", 'D', "19991231", 0},
      {"STOD('20000229xyz')", 'D', "20000229", 0},
      {"STOD('20240230')", 'D', "        ", 0},    // no such day: an empty date
      {"STOD('2024')", 'D', "        ", 0},
      {"STOD('')", 'D', "        ", 0},
      {"STOD('00000000')", 'D', "        ", 0},
      {"STOD('2024-3-9')", 'D', "        ", 0},
      {"DTOS(STOD('20240309'))", 'C', "20240309", 0},
      {"UPPER(LEFT(NAME, 3)) + STR(QTY, 2)", 'C', "SMI 3", 0},
  };
  for (const auto& c : cases) {
    Result r = evaluate(c.text);
    ASSERT_TRUE(r.ok) << c.text;
    EXPECT_EQ(r.type, c.type) << c.text;
    if (c.type == 'N') {
      EXPECT_DOUBLE_EQ(r.number, c.number) << c.text;
    }
    if (c.type == 'C' || c.type == 'D') {
      EXPECT_EQ(r.text, c.text_value) << c.text;
    }
  }
  // EMPTY over every type, on a record with values and on one without.
  struct EmptyCase {
    const char* text;
    bool on_record_1, on_record_3;
  };
  const EmptyCase empties[] = {
      {"EMPTY(NAME)", false, false},   {"EMPTY('')", true, true},
      {"EMPTY(' \t\r\n')", true, true}, {"EMPTY(AMT)", false, true},
      {"EMPTY(BORN)", false, true},    {"EMPTY(PAID)", false, false},
      {"EMPTY(B)", true, false},       {"EMPTY(STOD('x'))", true, true},
      {"EMPTY(0)", true, true},        {"EMPTY(SUBSTR(NAME, 9, 4))", true, true},
  };
  for (int record : {1, 3}) {
    ASSERT_EQ(table_go(area, record), 0);
    for (const auto& c : empties) {
      Result r = evaluate(c.text);
      ASSERT_TRUE(r.ok) << c.text;
      EXPECT_EQ(r.type, 'L') << c.text;
      EXPECT_EQ(r.logical, record == 1 ? c.on_record_1 : c.on_record_3) << c.text << " " << record;
    }
  }
}

TEST_F(Expressions, XBaseFunctionsRefuseWhatTheyCannotTake) {
  const char* failing[] = {
      "LEFT('A')",        "LEFT(1, 2)",      "LEFT('A', 'B')",   "RIGHT()",
      "RIGHT(BORN, 2)",   "TRIM(1)",         "LTRIM(BORN)",      "ALLTRIM()",
      "LEN(1)",           "LEN(BORN)",       "LEN()",            "PADL(1, 3)",
      "PADL('a', 'b')",   "PADR('a', 3, 1)", "PADR('a')",        "ABS('1')",
      "INT()",            "ROUND(1)",        "ROUND('1', 2)",    "ROUND(1, '2')",
      "STOD(1)",          "STOD(BORN)",      "EMPTY()",          "EMPTY(NOTES)",
      "'a' $ 1",          "1 $ 'a'",         "1 == 'a'",         "BORN == '19991231'",
      "PADL('a', 1e9)",   // more than the work buffer holds
      "LEFT(BIG + BIG, 3000) + BIG",
  };
  for (const char* text : failing) {
    unsigned char* form = nullptr;
    ASSERT_GT(expr_compile(text, &form), 0) << text;
    EXPECT_EQ(expr_evaluate(form), nullptr) << text;
    expr_free(form);
  }
}

TEST_F(Expressions, WidthVariesOnlyThroughTheTrimFamilyAndCountsThatAreNoConstant) {
  struct Case {
    const char* text;
    bool varies;
  };
  const Case cases[] = {
      {"NAME", false},
      {"UPPER(NAME) + DTOS(BORN)", false},
      {"TRIM(NAME)", true},
      {"UPPER(ALLTRIM(NAME)) + CITY", true},
      {"LTRIM(CITY) + NAME", true},
      {"IIF(PAID, RTRIM(NAME), CITY)", true},
      {"LEFT(NAME, 5) + STR(QTY, 5)", false},
      {"LEFT(NAME, X)", true},
      {"RIGHT(NAME, QTY + 1)", true},
      {"PADR(NAME, 20)", false},
      {"PADL(NAME, X, '*')", true},
      {"PADL(NAME, 20, CITY)", false},
      {"SUBSTR(NAME, 1, X)", false},    // the own set's rule holds for it
      {"'$$$$' + NAME", false},         // '$' is the byte of TRIM's code, in a literal
      {"NAME $ '$(TRIM)' .AND. X = 36", false},
      {"X = 36 .OR. LEN(TRIM(NAME)) > 1", true},
  };
  for (const auto& c : cases) {
    unsigned char* form = nullptr;
    ASSERT_GT(expr_compile(c.text, &form), 0) << c.text;
    EXPECT_EQ(expr_width_varies(form), c.varies) << c.text;
    expr_free(form);
  }
  EXPECT_FALSE(expr_width_varies(nullptr));
}

}  // namespace
}  // namespace kovu
