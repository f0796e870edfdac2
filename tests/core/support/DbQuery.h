#pragma once
// Short database reads and writes for test assertions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/CADODatabase.h"
#include "store/CADORecordset.h"

namespace dovl::test {

// The text of the first column of the first row ("<none>" without a row; NULL reads as empty
// text, so tests ask "x IS NULL" where it matters).
inline std::string QueryText(CADODatabase& db, const std::string& sql, const std::vector<SqlParam>& params = {}) {
    CADORecordset rs(db);
    EXPECT_TRUE(rs.Open(sql, params)) << rs.GetErrorDescription() << " in " << sql;
    if (rs.IsEOF()) return "<none>";
    std::string v;
    rs.GetFieldValue(0, v);
    return v;
}

// Runs a statement and fails the test when it fails.
inline void ExecOrFail(CADODatabase& db, const std::string& sql, const std::vector<SqlParam>& params = {}) {
    EXPECT_TRUE(db.Execute(sql, params)) << db.GetErrorDescription() << " in " << sql;
}

}  // namespace dovl::test
