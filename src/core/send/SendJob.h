#pragma once
// The engine of one bulk send: writes the group row of 发送记录表, gets the text approved (one
// job identifier for mobile numbers, one for PHS numbers), writes one 发送记录明细表 row per
// number and submits the numbers in batches, marks refused numbers failed and gives their parts
// back to the balance, and for a scheduled send hands the batch range to "TimingSMS.asp".
//
// Durability: the detail rows of a batch are committed in one transaction before the batch is
// submitted, together with the group row's counts and SMID text so far; the refusals of its
// reply (and, for a personalised batch, each recipient's job identifier) are committed in one
// transaction after it, again with the group row's counts. A process that dies mid-send thus
// leaves every submitted number with its row and a group row that is right up to the last
// recorded batch; the group row reads "发送中" until the send ends, and the next start marks
// it "发送中断" (MarkInterruptedSends). The one exception is the SMID text of a salutation send
// (one job identifier per recipient, kept in each row): it is written at the end, and rebuilt
// from the rows when the send was interrupted.
//
// A batch whose rows cannot be written (the file stays locked past the busy limit, the disk is
// full) is not submitted, and the send stops there: nothing is submitted that cannot be
// recorded. Two batches in a row without an answer (time-out, dropped connection) ask whether
// to go on, or stop at once when asking is off. Numbers never submitted are kept in
// NotSubmitted() for a resend.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace dovl {

class AppContext;
class CADODatabase;
class ServiceClient;
class UiPort;

class SendJob {
public:
    // 发送状态 of an immediate send unless SetStatusText names another.
    static constexpr const char* kDefaultStatusText = "普通发送";
    // 发送状态 of the group row while its send runs, and of one whose send never ended.
    static constexpr const char* kStatusSending = "发送中";
    static constexpr const char* kStatusInterrupted = "发送中断";
    // Batches in a row without an answer after which the send asks whether to go on.
    static constexpr int kStallBatches = 2;
    // When set to N > 0, the process dies (SIGKILL) right after its N-th batch is recorded:
    // lets the crash tests leave a send half done. Unset in normal use.
    static constexpr const char* kAbortAfterBatchVariable = "DOVL_TEST_ABORT_AFTER_BATCH";

    // Why a send ended before its last number.
    enum class Stop {
        None,                   // ran to the end
        GroupRowNotWritten,     // the group row could not be written; nothing was submitted
        MobileApprovalRefused,  // "MessSMSQuery.asp" refused the text; nothing was submitted
        PhsApprovalRefused,     // the PHS approval was refused after the mobile numbers went out
        NotRecorded,            // a batch (or a reply) could not be recorded locally
        ServiceStalled,         // the service stopped answering and the send was not continued
    };

    // `numbers` are taken in the caller's order (duplicates are kept); `content` may start with a
    // placeholder ("{z}:"). Loads the salutations or names when a personalisation flag is set.
    SendJob(AppContext& ctx, ServiceClient& client, UiPort& ui, std::vector<std::string> numbers, std::string content,
            bool bySalutation = false, bool byName = false);
    ~SendJob();
    SendJob(const SendJob&) = delete;
    SendJob& operator=(const SendJob&) = delete;

    // A scheduled send: date "Y-M-D" and time "H:M:S" as the caller formats them.
    void SetSchedule(std::string date, std::string time);
    // Steps the status-bar progress (UiPort::ProgressSet) once per number; the caller starts and
    // hides it.
    void SetProgress(bool on) { m_progress = on; }
    void SetStatusText(std::string text) { m_statusText = std::move(text); }
    // Sets both flags; when either is set the recorded text drops the placeholder and the
    // salutation (or name) of every contact is loaded from 用户表.
    void SetPersonalisation(bool bySalutation, bool byName);
    // Whether the service's silence is put to the person as a question (true, the window) or
    // stops the send at once (false, dovl-cli and background sends).
    void SetAskOnStall(bool ask) { m_askOnStall = ask; }

    // The whole send; true when it went through to the end (refused numbers do not make it
    // false). Call once.
    bool Run();

    // Results of Run.
    int GroupId() const { return m_groupId; }
    long long TotalParts() const { return m_totalParts; }    // parts of the submitted numbers
    long long FailedParts() const { return m_failedParts; }  // parts given back
    int SubmittedNumbers() const { return m_submitted; }
    int FailedNumbers() const { return m_failedNumbers; }
    int AcceptedNumbers() const { return m_submitted - m_failedNumbers; }
    // Numbers never submitted: the mobile ones, then the PHS ones, each in the order given.
    const std::vector<std::string>& NotSubmitted() const { return m_notSubmitted; }
    int Batches() const { return m_batches; }
    Stop StopReason() const { return m_stop; }
    // True when a batch failed without a clear answer from the service (time-out, dropped
    // connection, HTTP error, unreadable reply): the service may have charged it anyway, so the
    // local balance is not to be trusted.
    bool BalanceUncertain() const { return m_balanceUncertain; }
    // True when a write of the records failed after its batch had gone out, so the records of
    // this send are incomplete.
    bool RecordsIncomplete() const { return m_recordsIncomplete; }
    const std::string& SmidText() const { return m_smid; }
    const std::string& RecordText() const { return m_recordText; }

    // Marks the group rows of sends that never ended ("发送中" with no running send holding
    // them) as "发送中断". Run when a database is opened. Returns how many were marked.
    static int MarkInterruptedSends(CADODatabase& db);

private:
    struct Walk {
        std::string* jobId = nullptr;
        int parts = 0;
        int counter = 0;  // numbers submitted
        int failed = 0;   // numbers refused or failed
    };
    using Batch = std::vector<const std::string*>;
    enum class BatchEnd { Recorded, NotWritten, ReplyNotWritten };

    bool Personalised() const { return m_bySalutation || m_byName; }
    bool Scheduled() const { return !m_sendDate.empty(); }
    std::string ScheduleText() const { return m_sendDate + " " + m_sendTime; }
    const std::string& NameOf(const std::string& number) const;
    std::string SmidSoFar() const;

    bool WriteGroupRow();
    std::string GetWaitSerial();
    // Walks one carrier's numbers batch by batch; false when the send stopped (the numbers not
    // submitted are then in m_notSubmitted).
    bool WalkNumbers(Walk& walk, const Batch& numbers);
    // Records, submits and reads one batch.
    BatchEnd SubmitBatch(Walk& walk, const Batch& batch);
    // Writes the batch's detail rows and the group row's counts so far in one transaction;
    // false (nothing written) on a database error. `rowIds` receives each number's row.
    bool RecordBatch(const Walk& walk, const Batch& batch, std::vector<long long>& rowIds);
    // The reply's refusals (and job identifiers) with the group row's counts, in one
    // transaction; the count of refused numbers goes to `refused`. False when it was not written.
    bool ReadBatchReply(Walk& walk, const Batch& batch, const std::vector<long long>& rowIds, const std::string& reply,
                        int& refused);
    bool ReadPersonalReply(Walk& walk, const Batch& batch, const std::vector<long long>& rowIds, const std::string& reply,
                           int& refused);
    // The totals from the walks' counters; UpdateGroupCounts also writes them to the group row.
    void Tally();
    bool UpdateGroupCounts();
    // Before the next batch: after kStallBatches unanswered batches in a row, asks whether to go
    // on (or stops when asking is off). False when the send stops.
    bool GoOnAfterStalls();
    void StepProgress();
    void KeepNotSubmitted(const Batch& numbers, std::size_t from);
    void ReleaseLiveMark();
    void LogRecordFailure(const std::string& what);

    AppContext& m_ctx;
    ServiceClient& m_client;
    UiPort& m_ui;
    std::vector<std::string> m_numbers;
    std::string m_content;
    std::string m_recordText;
    std::string m_sendDate, m_sendTime;
    std::string m_statusText = kDefaultStatusText;
    bool m_progress = false;
    bool m_askOnStall = true;
    bool m_bySalutation = false, m_byName = false;
    std::map<std::string, std::string> m_nameMap;
    int m_abortAfterBatch = 0;

    int m_groupId = 0;
    int m_liveMark = -1;  // the open, locked file that shows this send is running
    std::string m_liveMarkPath;
    int m_position = 0;
    int m_batches = 0;
    int m_stalls = 0;
    int m_submitted = 0;
    int m_partsMobile = 0, m_partsPhs = 0;
    Walk m_mobile, m_phs;
    std::string m_mobileJob, m_phsJob;
    long long m_totalParts = 0, m_failedParts = 0;
    int m_failedNumbers = 0;
    std::vector<std::string> m_notSubmitted;
    Stop m_stop = Stop::None;
    bool m_balanceUncertain = false;
    bool m_recordsIncomplete = false;
    std::string m_personalJobIds;
    std::optional<std::string> m_smidWritten;  // the SMID text the group row holds, when known
    std::string m_smid;
};

}  // namespace dovl
