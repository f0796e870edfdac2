#pragma once
// A client context on a fresh data folder with the off-line database open, a UI of the test's
// choosing, short SQL helpers, and a service client with short limits that nothing is served to.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/AppContext.h"
#include "service/ServiceClient.h"
#include "store/Schema.h"
#include "support/DbQuery.h"
#include "support/TempDir.h"

namespace dovl::test {

template <class Ui>
class OfflineContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ctx = std::make_unique<AppContext>(tmp.Dir());
        ASSERT_TRUE(ctx->EnsureDatabases());
        ASSERT_TRUE(ctx->OpenAppDatabase(kOfflineDbName, ui));
        client = std::make_unique<ServiceClient>(tmp.Dir(), 200, 200);
    }

    std::string One(const std::string& sql, const std::vector<SqlParam>& params = {}) { return QueryText(ctx->db, sql, params); }
    int Count(const std::string& sql, const std::vector<SqlParam>& params = {}) { return std::stoi(One(sql, params)); }
    void Exec(const std::string& sql, const std::vector<SqlParam>& params = {}) { ExecOrFail(ctx->db, sql, params); }

    TempDir tmp;
    Ui ui;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<ServiceClient> client;
};

}  // namespace dovl::test
