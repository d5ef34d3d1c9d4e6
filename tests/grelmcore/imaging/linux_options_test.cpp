// Folder images as Linux users expect them: with links kept, Unix modes and unique Joliet names,
// xorriso and bsdtar extract the source as it is (links as links, permission bits kept), and the
// names cut alike in Joliet get "~N" endings that are reported.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "grelmcore/grelmcore.h"
#include "grelmcore/imaging/isobuilder/mkisofs.h"
#include "iso_test_support.h"
#include "peer_checks.h"

namespace grelm::test {
namespace {

namespace fs = std::filesystem;

// What an extracted entry must keep: its type, permission bits, link target and bytes.
struct EntryFacts {
  unsigned type = 0;
  unsigned permissions = 0;
  std::string link_target;
  Bytes bytes;
  bool operator==(const EntryFacts&) const = default;
};

std::map<std::string, EntryFacts> facts_of_tree(const std::string& root) {
  std::map<std::string, EntryFacts> facts;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    struct stat st {};
    EXPECT_EQ(::lstat(item.path().c_str(), &st), 0) << item.path();
    EntryFacts entry;
    entry.type = st.st_mode & S_IFMT;
    entry.permissions = st.st_mode & 07777;
    if (S_ISLNK(st.st_mode)) {
      entry.link_target = fs::read_symlink(item.path()).string();
      entry.permissions = 0;  // a link's own bits mean nothing on Linux
    }
    if (S_ISREG(st.st_mode)) entry.bytes = read_file(item.path().string());
    facts[item.path().lexically_relative(root).string()] = entry;
  }
  return facts;
}

void make_link(const std::string& target, const std::string& path) {
  ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0) << path;
}

void set_mode(const std::string& path, mode_t mode) {
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

const std::string kLongName(70, 'M');

// A tree with links of every kind, files and folders with their own modes, and three names that
// agree in their first 64 characters.
std::string make_linux_tree(const ScratchDir& dir) {
  const std::string source = dir.file("source");
  make_folder(source + "/bin");
  make_folder(source + "/private");
  make_folder(source + "/deep/a/b/c/d/e/f/g/h");
  make_file(source + "/bin/run.sh", 40, 1);
  make_file(source + "/bin/tool", 3000, 2);
  make_file(source + "/private/secret.txt", 10, 3);
  make_file(source + "/readonly.txt", 5, 4);
  make_file(source + "/deep/a/b/c/d/e/f/g/h/leaf", 7, 5);
  for (const char* ending : {"-first.txt", "-second.txt", "-third.txt"}) {
    make_file(source + "/" + kLongName + ending, 11, 6);
  }
  set_mode(source + "/bin/run.sh", 0755);
  set_mode(source + "/bin/tool", 0750);
  set_mode(source + "/private", 0700);
  set_mode(source + "/private/secret.txt", 0600);
  set_mode(source + "/readonly.txt", 0444);
  set_mode(source + "/bin", 02755);
  make_link("run.sh", source + "/bin/start");
  make_link("../readonly.txt", source + "/bin/up");
  make_link("/etc/hostname", source + "/absolute");
  make_link("bin", source + "/folder link");
  make_link("nowhere/at/all", source + "/dangling");
  make_link(".", source + "/self");
  make_link("../../../../../../../../../bin/tool", source + "/deep/a/b/c/d/e/f/g/h/to tool");
  // Longer than one SL entry, with a component longer than one entry too.
  make_link(std::string(250, 'x') + "/" + std::string(200, 'y') + "/./../z", source + "/long link");
  return source;
}

// Runs a peer reader and expects it to succeed.
void run_peer(const std::vector<std::string>& argv) {
  const Program p = run_program(argv);
  EXPECT_EQ(p.status, 0) << argv.front() << ": " << p.output.substr(0, 2000);
}

std::set<std::string> joliet_listing(const std::string& iso) {
  const Program p = run_program({"bsdtar", "-tf", iso, "--options", "!rockridge"});
  EXPECT_EQ(p.status, 0) << p.output;
  std::set<std::string> names;
  std::istringstream lines(p.output);
  for (std::string line; std::getline(lines, line);) names.insert(line);
  return names;
}

TEST(LinuxFolderImage, PeersExtractLinksAndModesAsTheSourceHasThem) {
  ASSERT_TRUE(peers_installed());
  ScratchDir dir;
  const std::string source = make_linux_tree(dir);
  const std::string image = dir.file("linux.gmd");
  iso::FolderImageRequest request;
  request.source = source.c_str();
  request.image_path = image.c_str();
  request.compress = 1;
  std::string reason;
  iso::BuildReport report;
  ASSERT_TRUE(iso::make_folder_image(
      request, reason, {.keep_links = true, .unix_modes = true, .unique_joliet = true}, &report))
      << reason;
  const std::string iso_path = dir.file("linux.iso");
  save_iso_of_image(image, iso_path);

  const std::string by_xorriso = dir.file("xorriso");
  const std::string by_bsdtar = dir.file("bsdtar");
  fs::create_directories(by_bsdtar);
  run_peer({"xorriso", "-abort_on", "SORRY", "-osirrox", "on", "-indev", iso_path, "-extract", "/",
            by_xorriso});
  std::error_code ignored;
  fs::remove(by_xorriso + "/rr_moved", ignored);  // xorriso keeps the emptied relocation folder
  run_peer({"bsdtar", "-xpf", iso_path, "-C", by_bsdtar});

  const auto expected = facts_of_tree(source);
  EXPECT_EQ(expected.at("bin/start").link_target, "run.sh");
  EXPECT_EQ(expected.at("bin/run.sh").permissions, 0755u);
  EXPECT_EQ(facts_of_tree(by_xorriso), expected);
  EXPECT_EQ(facts_of_tree(by_bsdtar), expected);

  // The first by name keeps its cut name, the others get ~1 and ~2 in that order.
  const std::string cut(kLongName, 0, 64);
  const std::string kept_cut = cut.substr(0, 62);
  const std::set<std::string> joliet = joliet_listing(iso_path);
  for (const std::string& name : {cut, kept_cut + "~1", kept_cut + "~2"}) {
    EXPECT_EQ(joliet.count(name), 1u) << name;
  }
  ASSERT_EQ(report.joliet_renames.size(), 2u);
  EXPECT_EQ(report.joliet_renames[0].whole_path, source + "/" + kLongName + "-second.txt");
  EXPECT_EQ(report.joliet_renames[0].joliet_name, kept_cut + "~1");
  EXPECT_EQ(report.joliet_renames[1].whole_path, source + "/" + kLongName + "-third.txt");
  EXPECT_EQ(report.joliet_renames[1].joliet_name, kept_cut + "~2");
}

TEST(LinuxFolderImage, WithoutTheOptionsTheClassicImageIsMade) {
  ASSERT_TRUE(peers_installed());
  ScratchDir dir;
  const std::string source = dir.file("source");
  make_folder(source + "/bin");
  make_file(source + "/bin/run.sh", 40, 1);
  set_mode(source + "/bin/run.sh", 0700);
  make_link("bin/run.sh", source + "/start");
  const std::string image = dir.file("classic.gmd");
  ASSERT_EQ(
      gm_mkisofs(source.c_str(), image.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, 0), 1);
  const std::string iso_path = dir.file("classic.iso");
  save_iso_of_image(image, iso_path);
  const std::string out = dir.file("out");
  run_peer({"xorriso", "-osirrox", "on", "-indev", iso_path, "-extract", "/", out});
  const auto facts = facts_of_tree(out);
  // The link is followed; files are 0666 unless read-only, folders 0777.
  EXPECT_EQ(facts.at("start").type, static_cast<unsigned>(S_IFREG));
  EXPECT_EQ(facts.at("start").bytes, facts.at("bin/run.sh").bytes);
  EXPECT_EQ(facts.at("bin/run.sh").permissions, 0666u);
  EXPECT_EQ(facts.at("bin").permissions, 0777u);

  // Names that agree in their first 64 characters still fail the build.
  make_file(source + "/" + kLongName + "-first.txt", 1);
  make_file(source + "/" + kLongName + "-second.txt", 1);
  EXPECT_EQ(
      gm_mkisofs(source.c_str(), image.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, 0), 0);
}

}  // namespace
}  // namespace grelm::test
