// The download of the service's database copy fetches only what the service itself serves: a
// service reply naming another host, another scheme or an address with credentials is refused
// before anything is fetched.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <thread>

#include "ClientFixture.h"
#include "ReplyXml.h"
#include "admin/Backup.h"

namespace dovl::test {
namespace {

TEST(BackupDownloadTest, OnlyTheServicesOwnAddressIsFetched) {
    std::string url;  // what "DownloadDB.asp" names
    int fetched = 0;
    httplib::Server server;
    server.Get("/qorv/DownloadDB.asp", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(sim::ReplyXml("DownloadDB").Field("ErrorNum", "0").Field("URL", url).Text(), "text/xml");
    });
    server.Get("/files/copy", [&](const httplib::Request&, httplib::Response& res) {
        ++fetched;
        res.set_content("copy bytes", "application/octet-stream");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread listener([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();

    TempDir tmp;
    AppContext ctx(tmp.Dir());
    RecordingUi ui;
    ASSERT_TRUE(ctx.EnsureDatabases());
    ASSERT_TRUE(ctx.OpenAppDatabase(kOfflineDbName, ui));
    ServiceClient client(tmp.Dir(), 5000, 5000);
    ctx.session.Online = true;
    ctx.session.CurServer = "127.0.0.1:" + std::to_string(port) + "/qorv/";
    ctx.session.ActiveID = "A1";
    ctx.session.Account = "demo001";
    ctx.session.UserName = "admin";

    const std::string self = "127.0.0.1:" + std::to_string(port);
    struct Case {
        std::string url;
        bool fetched;
    } cases[] = {
        {"http://" + self + "/files/copy", true},
        {"http://localhost:" + std::to_string(port) + "/files/copy", false},  // the same server under another name
        {"ftp://" + self + "/files/copy", false},
        {"http://user:pw@" + self + "/files/copy", false},
        {"file:///etc/hostname", false},
        {"", false},
    };
    for (const Case& c : cases) {
        url = c.url;
        fetched = 0;
        std::string path;
        EXPECT_EQ(DownloadServiceBackup(ctx, client, ui, path), c.fetched) << c.url;
        EXPECT_EQ(fetched, c.fetched ? 1 : 0) << c.url;
        EXPECT_EQ(std::filesystem::exists(tmp.File("Restore.mdb")), c.fetched) << c.url;
    }
    server.stop();
    listener.join();
}

}  // namespace
}  // namespace dovl::test
