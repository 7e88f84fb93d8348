/*
 * Turns the argument list into a filled Request and hands it to RunRequest, whose result becomes
 * the exit status. Options are bound straight to the request's fields, so parsing itself fills it,
 * and a command's callback notes which command was chosen. Combinations that the option
 * declarations do not rule out are tested after the parse, before RunRequest is called. Help and
 * version text go to standard output, while bad usage goes to standard error together with the
 * usage of the command being parsed.
 */
#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <string>

#include "cli/commands.h"
#include "platform/version.h"

namespace driftmark {
namespace {

constexpr const char* kExamples = R"(Examples:
  driftmark-cli snapshot C:                  take a snapshot of the root file system
  driftmark-cli changes /mnt/data || notify  compare the drive of /mnt/data with its newest snapshot
  driftmark-cli changes D: --new -o -        list what is new on D: on standard output
  driftmark-cli diff OLD.txt NEW.txt --json  compare two snapshots of one drive
  driftmark-cli key new /root/baseline.key   make a key pair to sign snapshots with

Exit status: 0 no changes, 1 changes found, 2 trouble (a message says what),
3 the report names folders that could not be checked.)";

// A file or folder named by an empty argument ("$UNSET") is none: taken as not given, a report
// meant for a file would go elsewhere.
const CLI::Validator kSomeName(
    [](const std::string& name) { return name.empty() ? std::string("an empty name names no file or folder") : ""; },
    "", "a name");

// The options that mean the same in every command that has them.
void AddOutputOptions(CLI::App& command, Request& request, bool reports) {
  command.add_option("-d,--dir", request.dir, reports ? "Write the report into FOLDER instead of Reports"
                                                      : "Write the snapshot into FOLDER instead of Snapshots")
      ->type_name("FOLDER")
      ->check(kSomeName);
  command.add_option("--metrics", request.metrics, "Write the run's metrics for Prometheus into FILE, whole")
      ->type_name("FILE")
      ->check(kSomeName);
  command.add_flag("-q,--quiet", request.quiet, "Draw no progress line");
  if (!reports) return;
  // The parser looks up the name given to excludes at once and throws when it is unknown, so --dir
  // has to be added to the command before this option.
  command.add_option("-o,--output", request.output, "Write the report into FILE instead, or to standard output for -")
      ->type_name("FILE")
      ->check(kSomeName)
      ->excludes("--dir");
  command.add_flag("--json", request.json, "Print one line of JSON: the report's path and its numbers of entries");
  // The check runs before the function, which therefore sees only the two listed words; text sets
  // events back to false.
  command
      .add_option_function<std::string>(
          "--format", [&request](const std::string& format) { request.events = format == "ndjson"; },
          "text: the report (the default); ndjson: one line of JSON per change, on standard output or into -o FILE")
      ->check(CLI::IsMember({"text", "ndjson"}))
      ->type_name("FORMAT");
  command.add_flag("--new", request.wantNew, "List new files and folders");
  command.add_flag("--modified", request.wantModified, "List modified files");
  command.add_flag("--deleted", request.wantDeleted, "List deleted files and folders (all three when none is given)");
  command.add_flag("--any-file-system", request.anyFileSystem,
                   "Compare even with a snapshot taken of another file system than the drive's (said on standard "
                   "error)");
}

// A number of files from 1 up, refused in words: the library's own range check would name the
// largest double, 309 digits long.
std::string CountFromOne(std::string& text) {
  std::size_t count = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  // All of the text must be consumed: "12x" stops at the x and is refused. An empty text, a sign,
  // a leading blank or a number too large for size_t fails in from_chars, and 0 is refused by the
  // last test.
  if (error == std::errc() && end == text.data() + text.size() && count > 0) return "";
  return "\"" + text + "\" is not a whole number from 1 up: the number of newest files to keep";
}

// The files argument only completes the help text: "snapshots" for the snapshot command, "reports"
// for changes.
void AddKeepOption(CLI::App& command, Request& request, const std::string& files) {
  command.add_option("--keep", request.keep,
                     "Then remove all but the newest N of the drive's " + files + " in the folder written into")
      ->type_name("N")
      ->check(CLI::Validator(CountFromOne, ""));
}

// The rules of a walk of the drive, beside the drive's saved ones.
void AddRuleOptions(CLI::App& command, Request& request) {
  // Each --exclude takes a single value. Without allow_extra_args(false) a repeatable option would
  // go on taking the arguments after it, and in "snapshot --exclude PATTERN D:" the drive would be
  // read as a second pattern.
  command.add_option("--exclude", request.excludes, "Leave out what PATTERN matches (repeatable; docs/ignore-rules.md)")
      ->type_name("PATTERN")
      ->allow_extra_args(false);
  command.add_option("--exclude-from", request.excludeFrom, "Leave out what the patterns of FILE match, one per line")
      ->type_name("FILE")
      ->check(kSomeName);
  command.add_flag("--no-rules", request.noRules, "Leave the drive's saved ignore rules out (not those of the program's own files)");
}

// The passphrase of a private key: from a file, never from the command line itself.
CLI::Option* AddPassphraseOption(CLI::App& command, Request& request) {
  // The option is returned so that a caller can tie it to another: snapshot makes it need --sign,
  // while key new takes it on its own.
  return command
      .add_option("--passphrase-file", request.passphraseFile,
                  "Read the key's passphrase from the first line of FILE (else DRIFTMARK_PASSPHRASE, else the "
                  "terminal)")
      ->type_name("FILE")
      ->check(kSomeName);
}

// Shared by changes and diff, the two commands that read an earlier snapshot to compare with.
void AddVerifyOption(CLI::App& command, Request& request) {
  command
      .add_option("--verify", request.verify,
                  "Compare only a snapshot whose signature by the public key of FILE holds (key new writes it)")
      ->type_name("FILE")
      ->check(kSomeName);
}

// The options and callbacks keep references into request, so it must outlive app and stay where it
// is until the parse is over. The callbacks only record the command and do none of its work.
void DescribeCommands(CLI::App& app, Request& request) {
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string(kProgramName) + " " + kProgramVersion,
                       "Print the version and exit");
  app.footer(kExamples);

  app.add_subcommand("drives", "List the drives: letter, mount point, file system, kind, used and free bytes")
      ->callback([&] { request.command = Command::kDrives; });

  CLI::App* snapshot = app.add_subcommand("snapshot", "Take a snapshot of DRIVE into Snapshots and print its path");
  snapshot->add_option("DRIVE", request.drive, "A drive letter (D:) or any path on the drive")
      ->required()
      ->type_name("");
  AddOutputOptions(*snapshot, request, false);
  AddKeepOption(*snapshot, request, "snapshots");
  AddRuleOptions(*snapshot, request);
  snapshot->add_flag("--deep", request.deep,
                     "Record beside it, for every folder and file, its change time, mode, owner, group, inode, links "
                     "and link target, which changes then compares too");
  // The needs form a chain: --digest needs --contents, which needs --deep, so "--digest xxh3
  // --contents" without --deep is refused. As with excludes, the option that is needed must
  // already have been added.
  snapshot
      ->add_flag("--contents", request.contents,
                 "With --deep: record a digest of each regular file's bytes too, which changes then reads again")
      ->needs("--deep");
  snapshot
      ->add_option("--digest", request.digest,
                   "The digest of --contents: sha256 (the default; stands against tampering) or xxh3 (faster; "
                   "stands against accident only)")
      ->check(CLI::IsMember({"sha256", "xxh3"}))
      ->needs("--contents");
  snapshot->add_option("--sign", request.sign, "Sign the snapshot with the private key of FILE (key new makes one)")
      ->type_name("FILE")
      ->check(kSomeName);
  AddPassphraseOption(*snapshot, request)->needs("--sign");
  snapshot->callback([&] { request.command = Command::kSnapshot; });

  CLI::App* changes = app.add_subcommand(
      "changes", "Compare DRIVE with its newest snapshot, write a report into Reports and print its path");
  changes->add_option("DRIVE", request.drive, "A drive letter (D:) or any path on the drive")
      ->required()
      ->type_name("");
  changes->add_option("-s,--snapshot", request.snapshot, "Compare with FILE, or the newest snapshot in a folder")
      ->type_name("FILE")
      ->check(kSomeName);
  AddOutputOptions(*changes, request, true);
  AddKeepOption(*changes, request, "reports");
  AddRuleOptions(*changes, request);
  AddVerifyOption(*changes, request);
  changes->callback([&] { request.command = Command::kChanges; });

  // No drive is walked here, so the rule options are left out, and --keep is not offered either.
  CLI::App* diff = app.add_subcommand(
      "diff", "Compare two snapshots of one drive without reading the drive; NEW stands for the drive now");
  // Positional arguments are filled in the order they are added: the first path is OLD and the
  // second NEW. Swapping these two lines would swap the snapshots without any error.
  diff->add_option("OLD", request.oldSnapshot, "The older snapshot file")->required()->type_name("");
  diff->add_option("NEW", request.newSnapshot, "The newer snapshot file")->required()->type_name("");
  AddOutputOptions(*diff, request, true);
  AddVerifyOption(*diff, request);
  diff->callback([&] { request.command = Command::kDiff; });

  // The inner require_subcommand makes a bare "key" an error. That matters because only "key new"
  // has a callback that sets the command.
  CLI::App* key = app.add_subcommand("key", "Make the keys that sign snapshots")->require_subcommand(1);
  CLI::App* keyNew = key->add_subcommand(
      "new", "Make an Ed25519 key pair: FILE the private key, encrypted by a passphrase, FILE.pub the public one");
  keyNew->add_option("FILE", request.keyFile, "The private key's file, which must not exist yet")
      ->required()
      ->type_name("")
      ->check(kSomeName);
  AddPassphraseOption(*keyNew, request);
  keyNew->callback([&] { request.command = Command::kKeyNew; });
}

// The usage of the command that was being parsed ("key new" within "key"), or of the program.
std::string Usage(const CLI::App& app) {
  const CLI::App* command = &app;
  std::string name = kProgramName;
  // Each round goes one level down, to the subcommand that was parsed. For "key new" the first
  // round finds key, the second finds new, and the third finds nothing and ends the loop. When no
  // command was recognised, the program itself remains.
  for (bool deeper = true; deeper;) {
    deeper = false;
    for (const CLI::App* candidate : command->get_subcommands({}))
      if (candidate->parsed()) {
        command = candidate;
        name += " " + candidate->get_name();
        deeper = true;
        break;
      }
  }
  // The full name is passed in because a subcommand knows only its own word: "new" alone would
  // lose the program and "key" before it.
  std::string usage = CLI::Formatter().make_usage(command, name);
  return usage + "Run '" + name + " --help' for more information.\n";
}

// Returns the exit status, so that a caller can report a problem and leave in one statement.
// Nothing goes to standard output, where a script may be reading results.
int BadUsage(const CLI::App& app, Console& console, const std::string& problem) {
  console.err << kProgramName << ": " << problem << '\n' << Usage(app);
  return kTrouble;
}

}  // namespace

int RunCommandLine(int argc, const char* const* argv, Platform& platform, Console& console,
                   const std::atomic<bool>& cancelRequested) {
  // Declared before app, whose options refer to its fields, so that it is destroyed after app.
  Request request;
  CLI::App app("Records a drive's file tree in snapshot files, and reports the files and folders that are new, "
               "modified or deleted since.",
               kProgramName);
  DescribeCommands(app, request);
  // The parser reports help and version requests as exceptions derived from ParseError. Their
  // handlers must stand before the general one, or --help would end as bad usage.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // When a command was already recognised, help describes that command: "snapshot --help" lists
    // the options of snapshot.
    console.out << app.help();
    return kNoChanges;
  } catch (const CLI::CallForVersion& version) {
    console.out << version.what() << '\n';
    return kNoChanges;
  } catch (const CLI::ParseError& error) {
    // A misspelt command is left over as an argument, and the parser says only that none was given.
    std::vector<std::string> leftOver = app.remaining();
    // For "snapsho C:" the first word left over is "snapsho", which the message names. Once a
    // command has been recognised, or when there were no arguments at all, the parser's own
    // message is used.
    if (app.get_subcommands().empty() && !leftOver.empty())
      return BadUsage(app, console, "no such command: " + leftOver.front());
    return BadUsage(app, console, error.what());
  }
  // This depends on the value given to -o, which excludes cannot express: --json together with -o
  // and a file name is allowed.
  if (request.json && request.output == "-")
    return BadUsage(app, console, "--json and -o - both write to standard output: choose one");
  // Without -o the change lines go to standard output. The case of "-o -" has already been refused
  // by the test above.
  if (request.json && request.events && request.output.empty())
    return BadUsage(app, console, "--json and --format ndjson both write to standard output: give -o FILE too");
  // CountFromOne lets no 0 through, so a --keep that was given is above 0 here.
  if (request.keep > 0 && (!request.output.empty() || request.events))
    return BadUsage(app, console, "--keep prunes the folder that the report goes into: not with -o or --format ndjson");
  // Only --dir without -o can reach this test, since the parser refuses the two together.
  if (request.events && !request.dir.empty())
    return BadUsage(app, console, "--format ndjson writes no report into a folder: give -o FILE instead of --dir");
  return RunRequest(request, platform, console, cancelRequested);
}

}  // namespace driftmark
