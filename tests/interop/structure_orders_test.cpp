// Change structure over a table another engine wrote (20,000 records, every 23rd
// deleted): each converted value checked against the original by python3-dbfread,
// record by record, and every deletion flag kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/table.h"
#include "structure/change_structure.h"
#include "structure/field_table.h"
#include "support/temp_dir.h"

namespace kovu {
namespace {

TEST(StructureOrders, EveryConversionCheckedByAnIndependentReader) {
  if (!testing::fixtures_present()) GTEST_SKIP() << "fixtures not found";
  testing::TempDir dir;
  std::string table = dir.file("orders.dbf");
  testing::copy_file(testing::fixture_path("orders.dbf"), table);
  int area = table_open(table);
  ASSERT_GE(area, 0);
  ASSERT_EQ(field_table_fill(area), 7);
  // ID N7 -> N10.2, CUSTOMER C24 -> C30, ODATE D -> C8, AMOUNT N12.2 -> N12 (cut),
  // AMOUNT again as N9.1 (rounded), QTY N5 -> N2 (too narrow for some), PAID L -> N1,
  // CODE dropped, a new field, ODATE again as D.
  struct Row { const char* name; char type; int length, decimals, source; };
  const Row rows[] = {{"ID", 'N', 10, 2, 0},   {"CUSTOMER", 'C', 30, 0, 1}, {"ODATEC", 'C', 8, 0, 2},
                      {"AMOUNT", 'N', 12, 0, 3}, {"AMOUNT1", 'N', 9, 1, 3}, {"QTY", 'N', 2, 0, 4},
                      {"PAID", 'N', 1, 0, 5},    {"FRESH", 'C', 3, 0, -1}, {"ODATE", 'D', 8, 0, 2}};
  const int n = sizeof rows / sizeof rows[0];
  WorkArea* wa = table_area(area);
  field_table_reset();
  for (int i = 0; i < n; ++i) {
    field_table_set(i + 1, rows[i].name, rows[i].type, rows[i].length, rows[i].decimals);
    field_origin[i + 1] = rows[i].source < 0
                              ? FieldOrigin{kNewField, 0}
                              : FieldOrigin{field_changes(field_table[i + 1], wa->fields[rows[i].source]),
                                            static_cast<int16_t>(rows[i].source)};
  }
  ASSERT_EQ(rebuild_table(area, n, RebuildObserver{}), kRebuilt);
  engine_shutdown();

  const std::string old_path = testing::fixture_path("orders.dbf");
  std::string script =
      "import dbfread, math\n"
      "from decimal import Decimal, ROUND_HALF_UP\n"
      "def flags(path):\n"
      "    d = open(path, 'rb').read()\n"
      "    h = int.from_bytes(d[8:10], 'little')\n"
      "    rl = int.from_bytes(d[10:12], 'little')\n"
      "    return [d[h + i * rl] for i in range((len(d) - h) // rl)]\n"
      "of, nf = flags('" + old_path + "'), flags('" + table + "')\n"
      "assert of == nf, 'deletion flags differ'\n"
      "assert of.count(ord('*')) > 800, of.count(ord('*'))\n"
      "def rounded(x):\n"
      "    return float(Decimal(repr(x)).quantize(Decimal('0.1'), rounding=ROUND_HALF_UP))\n"
      "olds = dbfread.DBF('" + old_path + "', encoding='cp866', load=True)\n"
      "news = dbfread.DBF('" + table + "', encoding='cp866', load=True)\n"
      "assert len(olds.records) == len(news.records) and len(olds.deleted) == len(news.deleted)\n"
      "count = 0\n"
      "for o, w in zip(olds.records + olds.deleted, news.records + news.deleted):\n"
      "    assert w['ID'] == o['ID'], (o, w)\n"
      "    assert w['CUSTOMER'] == o['CUSTOMER'], (o, w)\n"
      "    assert w['ODATEC'] == (o['ODATE'].strftime('%Y%m%d') if o['ODATE'] else ''), (o, w)\n"
      "    assert w['ODATE'] == o['ODATE'], (o, w)\n"
      "    assert w['AMOUNT'] == (None if o['AMOUNT'] is None else int(math.trunc(o['AMOUNT']))), (o, w)\n"
      "    a = None if o['AMOUNT'] is None else rounded(o['AMOUNT'])\n"
      "    assert w['AMOUNT1'] == (a if a is None or abs(a) < 1e7 else None), (o, w)\n"
      "    q = o['QTY']\n"
      "    assert w['QTY'] == (q if q is None or len(str(q)) <= 2 else None), (o, w)\n"
      "    assert w['PAID'] == (1 if o['PAID'] else 0), (o, w)\n"
      "    assert w['FRESH'] == '', (o, w)\n"
      "    count += 1\n"
      "print(count)\n";
  std::string out;
  int status = testing::run_command("/usr/bin/python3 -c \"$(cat <<'PYEOF'\n" + script +
                                        "PYEOF\n)\" 2>&1",
                                    &out);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out, "20000\n");
}

}  // namespace
}  // namespace kovu
