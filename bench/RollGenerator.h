#pragma once

#include <QString>

// Makes a database with a roll of the given size for benchmarks and trials by hand: members with
// realistic names, addresses and ZIP codes (some starting "00"), join dates over decades (some
// missing), certificate numbers with duplicates and a share flagged for cards; a tenth as many
// non-members, a fifth as many deletions and half as many documents. The same seed gives the same roll.
struct RollSize
{
    int members = 100000;
    int nonMembers() const { return members / 10; }
    int deletions() const { return members / 5; }
    int documents() const { return members / 2; }
};

void generateRoll(const QString& databasePath, const RollSize& size, unsigned seed = 20261216);
