#!/usr/bin/perl
# Writes a dBASE IV table with a memo file (version byte 0x8B, memo blocks with their
# header and length) through Perl's XBase module, for the interop tests.
# usage: xbase_dbt4_write.pl TABLE COUNT
# Fields NAME C(20), NOTES M. Every fourth record has no memo; the others hold lines
# separated by CR LF, some with code page 866 letters, some longer than a block.
use strict;
use warnings;
use XBase;

my ($path, $count) = @ARGV;
unlink $path;
(my $memo = $path) =~ s/\.dbf$/.dbt/i;
unlink $memo;
my $table = XBase->create(name => $path, field_names => ["NAME", "NOTES"],
                          field_types => ["C", "M"], field_lengths => [20, 10],
                          field_decimals => [0, 0], version => 0x0B)
    or die XBase->errstr;
for my $i (0 .. $count - 1) {
    my $text = "";
    if ($i % 4) {
        $text = join("\r\n", map { "line $_ of memo $i \x8f\xe0\xa8\xa2\xa5\xe2" } 1 .. (1 + ($i * 7) % 60));
    }
    $table->set_record($i, "name $i", $text) or die $table->errstr;
}
$table->close;
