#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "cli_fixture.h"
#include "report/report_reader.h"
#include "support/case_names.h"

namespace driftmark::testing {
namespace {

using driftmark::testing::operator<<;

constexpr const char* kSnapshotName = "Snap Of C on 1962003, 143005.txt";
constexpr const char* kReportName = "Changes Of C on 1962003, 143005.txt";

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A message as expected, where "..." stands for what differs from run to run: a digest, a
// fingerprint, OpenSSL's words.
void ExpectMessage(const std::string& message, const std::string& expected) {
  std::size_t from = 0;
  for (std::size_t at = 0; at != std::string::npos;) {
    std::size_t end = expected.find("...", at);
    std::string piece = expected.substr(at, end == std::string::npos ? end : end - at);
    std::size_t found = message.find(piece, from);
    ASSERT_TRUE(found != std::string::npos && (at > 0 || found == 0))
        << "expected " << expected << "but got " << message;
    from = found + piece.size();
    at = end == std::string::npos ? end : end + 3;
  }
  EXPECT_EQ(from, message.size()) << "expected " << expected << "but got " << message;
}

class SignedSnapshotTest : public CliTest {
 public:
  SignedSnapshotTest() {
    scene.Put("a.txt", "alpha");
    scene.Put("sub/b.txt", "beta");
    passphraseFile = keys.WriteFile("passphrase", "correct horse\n");
    key = keys.Path() + "/baseline.key";
  }

  // A key pair made by key new; its fingerprint, as printed.
  std::string NewKey(const std::string& path) {
    CliRun made = Cli({"key", "new", path, "--passphrase-file", passphraseFile});
    EXPECT_EQ(made.status, 0) << made.err;
    return made.out.substr(0, made.out.size() - 1);
  }

  CliRun SignedSnapshot(const std::vector<std::string>& more = {}) {
    std::vector<std::string> arguments{"snapshot", "C:", "--sign", key, "--passphrase-file", passphraseFile};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return Cli(arguments);
  }

  std::string SnapshotHost(const std::string& name = kSnapshotName) {
    return scene.work.Path() + "/Snapshots/" + name;
  }
  std::vector<std::string> SnapshotFiles() {
    std::vector<std::string> names = FilesIn("Snapshots");
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string ReportHost() { return scene.work.Path() + "/Reports/" + kReportName; }

  TempFolder keys;
  std::string passphraseFile;
  std::string key;
};

TEST_F(SignedSnapshotTest, KeyNewWritesAnEncryptedPrivateKeyOnlyItsOwnerReadsAndThePublicKey) {
  std::string fingerprint = NewKey(key);
  EXPECT_EQ(fingerprint.size(), 64u);
  struct stat status {};
  ASSERT_EQ(stat(key.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  std::string privateText = ReadBytes(key);
  EXPECT_EQ(privateText.rfind("-----BEGIN ENCRYPTED PRIVATE KEY-----\n", 0), 0u) << privateText;
  EXPECT_EQ(privateText.find("correct horse"), std::string::npos);
  EXPECT_EQ(ReadBytes(key + ".pub").rfind("-----BEGIN PUBLIC KEY-----\n", 0), 0u);
  EXPECT_NE(NewKey(keys.Path() + "/other.key"), fingerprint) << "each key is new";
}

// Nothing is ever written over a key file, nor half a pair left.
TEST_F(SignedSnapshotTest, KeyNewRefusesANameTakenByEitherFile) {
  for (const std::string& taken : {key, key + ".pub"}) {
    SCOPED_TRACE(taken);
    std::filesystem::remove(key);
    std::filesystem::remove(key + ".pub");
    Write(taken, "mine");
    CliRun run = Cli({"key", "new", key, "--passphrase-file", passphraseFile});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "driftmark-cli: " + taken + ": already there: a key file is never written over\n");
    EXPECT_EQ(ReadBytes(taken), "mine");
    EXPECT_EQ(std::filesystem::exists(key) + std::filesystem::exists(key + ".pub"), 1);
  }
}

TEST_F(SignedSnapshotTest, KeyNewRefusesAnEmptyPassphrase) {
  Write(passphraseFile, "\n");
  CliRun run = Cli({"key", "new", key, "--passphrase-file", passphraseFile});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "driftmark-cli: an empty passphrase: a key is kept only encrypted by a passphrase\n");
  EXPECT_FALSE(std::filesystem::exists(key));
  EXPECT_FALSE(std::filesystem::exists(key + ".pub"));
}

TEST_F(SignedSnapshotTest, ThePassphraseComesFromTheEnvironmentWhereNoFileIsGiven) {
  NewKey(key);
  setenv("DRIFTMARK_PASSPHRASE", "correct horse", 1);
  CliRun right = Cli({"snapshot", "C:", "--sign", key});
  setenv("DRIFTMARK_PASSPHRASE", "wrong horse", 1);
  CliRun wrong = Cli({"snapshot", "C:", "--sign", key});
  unsetenv("DRIFTMARK_PASSPHRASE");
  EXPECT_EQ(right.status, 0) << right.err;
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.err, "driftmark-cli: " + key + ": cannot be opened: a wrong passphrase, or a damaged key file\n");
}

// A signed snapshot compared with --verify: the report, the JSON line and the metrics name
// the key's fingerprint.
TEST_F(SignedSnapshotTest, AVerifiedSnapshotIsComparedAndTheReportNamesTheKey) {
  std::string fingerprint = NewKey(key);
  CliRun snapshot = SignedSnapshot();
  ASSERT_EQ(snapshot.status, 0) << snapshot.err;
  std::string signature = ReadBytes(SnapshotHost() + ".sig");
  EXPECT_EQ(signature.rfind("Driftmark snapshot signature 1\nkey " + fingerprint + "\nsnapshot sha256:", 0), 0u)
      << signature;

  std::string metrics = scene.work.Path() + "/changes.prom";
  CliRun changes = Cli({"changes", "C:", "--verify", key + ".pub", "--json", "--metrics", metrics});
  EXPECT_EQ(changes.status, 0) << changes.err;
  EXPECT_NE(changes.out.find(",\"signed_by\":\"" + fingerprint + "\"}"), std::string::npos) << changes.out;
  EXPECT_NE(ReadBytes(metrics).find("driftmark_snapshot_signed{command=\"changes\",drive=\"C:\",mount_point=\"" +
                                    scene.drive.Path() + "\",fingerprint=\"" + fingerprint + "\"} 1\n"),
            std::string::npos)
      << ReadBytes(metrics);
  Lines report = ReadLines(ReportHost());
  ASSERT_GE(report.size(), 10u);
  Lines closing(report.end() - 10, report.end());
  EXPECT_EQ(closing, (Lines{"", "------------------", "Signature Verified", "------------------", "",
                            "The key of this fingerprint (the SHA-256 of its public key) signed the snapshot's bytes, "
                            "its record's and its deep record's, and they are unchanged since.",
                            "", fingerprint, "                    signed the snapshot compared", ""}));
  // The change viewer reads such a report back, the key with it.
  std::string reportPath = std::string("D:\\Reports\\") + kReportName;
  EXPECT_EQ(ReadReport(scene.platform.OpenFile(reportPath), reportPath).signedBy, fingerprint);
}

TEST_F(SignedSnapshotTest, DiffVerifiesBothSnapshots) {
  std::string fingerprint = NewKey(key);
  ASSERT_EQ(SignedSnapshot().status, 0);
  CliRun unsignedOne = Cli({"snapshot", "C:"});
  ASSERT_EQ(unsignedOne.status, 0);
  std::string newer = SnapshotHost("Snap Of C on 1962003, 143005 (2).txt");
  CliRun refused = Cli({"diff", SnapshotHost(), newer, "--verify", key + ".pub", "-o", "-"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "driftmark-cli: " + newer + ": not signed: there is no signature " + newer +
                             ".sig beside it\n");

  ASSERT_EQ(SignedSnapshot().status, 0);
  std::string third = SnapshotHost("Snap Of C on 1962003, 143005 (3).txt");
  CliRun verified = Cli({"diff", SnapshotHost(), third, "--verify", key + ".pub", "-o", "-"});
  EXPECT_EQ(verified.status, 0) << verified.err;
  EXPECT_NE(verified.out.find(fingerprint + "\r\n                    signed both snapshots\r\n"), std::string::npos)
      << verified.out;
}

// What is wrong with a snapshot compared with --verify: the command refuses it, names the file
// and why, and writes no report.
struct Refusal {
  const char* label;
  std::function<void(SignedSnapshotTest&)> spoil;
  std::string file;  // relative to the snapshot's host path
  std::string reason;
};

class RefusalTest : public SignedSnapshotTest, public ::testing::WithParamInterface<Refusal> {};

void Replace(const std::string& path, const std::string& from, const std::string& to) {
  std::string bytes = ReadBytes(path);
  std::size_t at = bytes.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  std::ofstream(path, std::ios::binary) << bytes.replace(at, from.size(), to);
}

TEST_P(RefusalTest, TheSnapshotIsRefusedNamingTheFileAndWhy) {
  NewKey(key);
  ASSERT_EQ(SignedSnapshot().status, 0);
  GetParam().spoil(*this);
  CliRun run = Cli({"changes", "C:", "--verify", key + ".pub"});
  EXPECT_EQ(run.status, 2);
  std::string reason = GetParam().reason;
  for (std::size_t at; (at = reason.find("SIG")) != std::string::npos;) reason.replace(at, 3, SnapshotHost() + ".sig");
  ExpectMessage(run.err, "driftmark-cli: " + SnapshotHost() + GetParam().file + ": " + reason + "\n");
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(std::filesystem::exists(ReportHost()));
}

std::string SnapshotOf(SignedSnapshotTest& test) { return test.SnapshotHost(); }
std::string SignatureOf(SignedSnapshotTest& test) { return SnapshotOf(test) + ".sig"; }

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusalTest,
    ::testing::Values(
        Refusal{"NoSignature", [](SignedSnapshotTest& t) { std::filesystem::remove(SignatureOf(t)); }, "",
                "not signed: there is no signature SIG beside it"},
        Refusal{"SnapshotAltered", [](SignedSnapshotTest& t) { Replace(SnapshotOf(t), "a.txt", "A.txt"); }, "",
                "altered since the snapshot was signed (sha256:...; signed: sha256:...); signature SIG"},
        Refusal{"SignedByAnotherKey",
                [](SignedSnapshotTest& t) {
                  t.NewKey(t.keys.Path() + "/other.key");
                  std::filesystem::copy_file(t.keys.Path() + "/other.key.pub", t.key + ".pub",
                                             std::filesystem::copy_options::overwrite_existing);
                },
                ".sig", "signed by another key (fingerprint ...), not by the key ... given"},
        Refusal{"SignatureCutShort",
                [](SignedSnapshotTest& t) {
                  std::string bytes = ReadBytes(SignatureOf(t));
                  Write(SignatureOf(t), bytes.substr(0, bytes.size() / 2));
                },
                ".sig", "damaged: cut short: its last line is not ended"},
        Refusal{"SignatureEmpty", [](SignedSnapshotTest& t) { Write(SignatureOf(t), ""); }, ".sig",
                "damaged: 0 lines where a signature has 6: cut short"},
        Refusal{"SignatureBytesAltered",
                [](SignedSnapshotTest& t) {
                  std::string bytes = ReadBytes(SignatureOf(t));
                  char& digit = bytes[bytes.size() - 2];
                  digit = digit == '0' ? '1' : '0';
                  Write(SignatureOf(t), bytes);
                },
                ".sig", "damaged or forged: its signature does not hold for its own lines"},
        Refusal{"DigestLineAltered", [](SignedSnapshotTest& t) { Replace(SignatureOf(t), "deep none", "deep nonf"); },
                ".sig", "damaged or forged: its signature does not hold for its own lines"},
        Refusal{"SignatureNotHexadecimal",
                [](SignedSnapshotTest& t) { Replace(SignatureOf(t), "\nsignature ", "\nsignature xy"); }, ".sig",
                "damaged: its last line holds no signature of 64 bytes in hexadecimal"},
        Refusal{"RecordAltered", [](SignedSnapshotTest& t) { Replace(SnapshotOf(t) + ".record", "\n", "\r\n"); },
                ".record", "altered since the snapshot was signed (sha256:...; signed: sha256:...); signature SIG"},
        Refusal{"DeepRecordAdded",
                [](SignedSnapshotTest& t) { Write(SnapshotOf(t) + ".deep", ""); },
                ".deep", "not signed: added since the snapshot was signed; signature SIG"}),
    LabelName());

// A key file that is not the key wanted: the command ends at once, naming the file and why,
// and writes nothing.
struct BadKey {
  const char* label;
  const char* command;  // "snapshot" (--sign) or "changes" (--verify)
  std::string fileName;  // in the keys' folder: baseline.key and .pub are a pair, "wrong" the other passphrase
  std::string content;   // written in its place where not empty
  std::string reason;
};

class BadKeyTest : public SignedSnapshotTest, public ::testing::WithParamInterface<BadKey> {};

TEST_P(BadKeyTest, IsRefusedAndNothingIsWritten) {
  NewKey(key);
  ASSERT_EQ(SignedSnapshot().status, 0);
  std::filesystem::remove_all(scene.work.Path() + "/Reports");
  std::vector<std::string> before = SnapshotFiles();
  const BadKey& bad = GetParam();
  std::string file = keys.Path() + "/" + bad.fileName;
  if (!bad.content.empty()) Write(file, bad.content);
  std::string passphrase = bad.fileName == "wrong" ? keys.WriteFile("wrong", "wrong horse\n") : passphraseFile;
  if (bad.fileName == "wrong") file = key;
  std::string metrics = scene.work.Path() + "/run.prom";
  CliRun run = std::string(bad.command) == "snapshot"
                   ? Cli({"snapshot", "C:", "--sign", file, "--passphrase-file", passphrase, "--metrics", metrics})
                   : Cli({"changes", "C:", "--verify", file, "--metrics", metrics});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  ExpectMessage(run.err, "driftmark-cli: " + file + ": " + bad.reason + "\n");
  EXPECT_EQ(SnapshotFiles(), before);
  EXPECT_FALSE(std::filesystem::exists(scene.work.Path() + "/Reports"));
  EXPECT_FALSE(std::filesystem::exists(metrics));
}

constexpr const char* kNotPem = "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIG8 user@host\n";
constexpr const char* kDamagedPublic = "-----BEGIN PUBLIC KEY-----\nMCowBQYDK2VwAyEA\n-----END PUBLIC KEY-----\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, BadKeyTest,
    ::testing::Values(
        BadKey{"PublicKeyToSign", "snapshot", "baseline.key.pub", "", "a public key, where the private key is wanted"},
        BadKey{"NoKeyToSign", "snapshot", "notes", kNotPem, "no key: not a private key's PEM text"},
        BadKey{"MissingKeyToSign", "snapshot", "missing", "", "no such key file"},
        BadKey{"WrongPassphrase", "snapshot", "wrong", "",
               "cannot be opened: a wrong passphrase, or a damaged key file"},
        BadKey{"UnencryptedKey", "snapshot", "plain",
               "-----BEGIN PRIVATE KEY-----\nMC4CAQAwBQYDK2VwBCIEIA==\n-----END PRIVATE KEY-----\n",
               "a private key kept without a passphrase: make one with driftmark-cli key new"},
        BadKey{"PrivateKeyToVerify", "changes", "baseline.key", "",
               "a private key, where the public key is wanted: give its FILE.pub"},
        BadKey{"NoKeyToVerify", "changes", "notes", kNotPem, "no key: not a public key's PEM text"},
        BadKey{"DamagedPublicKey", "changes", "damaged.pub", kDamagedPublic, "no key: a damaged public key (...)"}),
    LabelName());

// --keep removes a signature with its snapshot, and a signature left behind signs no later
// snapshot that takes the name.
TEST_F(SignedSnapshotTest, ASignatureGoesWithItsSnapshotAndAStrayOneIsNeverAdopted) {
  NewKey(key);
  ASSERT_EQ(SignedSnapshot().status, 0);
  ASSERT_EQ(SignedSnapshot({"--keep", "1"}).status, 0);
  std::string second = "Snap Of C on 1962003, 143005 (2).txt";
  EXPECT_EQ(SnapshotFiles(), (std::vector<std::string>{second, second + ".record", second + ".sig"}));

  Write(SnapshotHost() + ".sig", ReadBytes(SnapshotHost(second) + ".sig"));
  CliRun unsignedOne = Cli({"snapshot", "C:"});
  EXPECT_EQ(unsignedOne.out, SnapshotHost("Snap Of C on 1962003, 143005 (3).txt") + "\n")
      << "the first name's signature is another snapshot's";
}

}  // namespace
}  // namespace driftmark::testing
