// Real readers run as black boxes on a built file system.
#include "peer_checks.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "grelmcore/imaging/isobuilder/joliet_names.h"
#include "iso_test_support.h"

namespace grelm::test {
namespace {

namespace fs = std::filesystem;

// Uses EXPECT, so a failing tool is reported with its command line and the caller still goes on to
// the next check. For diff the exit status is the comparison itself: it is nonzero when the trees
// differ.
Program run_checked(const std::vector<std::string>& argv) {
  const Program p = run_program(argv);
  std::string line;
  for (const auto& a : argv) line += a + " ";
  EXPECT_EQ(p.status, 0) << line << "\n" << p.output.substr(0, 4000);
  return p;
}

// The source's paths as Joliet shows them.
std::set<std::string> joliet_paths_of(const std::string& source) {
  // joliet_name is applied to each part of the path, so a long folder name is cut in its
  // children's paths too. Folders are entries of their own.
  std::set<std::string> paths;
  for (const auto& item : fs::recursive_directory_iterator(source)) {
    std::string path;
    for (const auto& part : fs::relative(item.path(), source)) {
      path += (path.empty() ? "" : "/") + iso::utf8_of_ucs2(iso::joliet_name(part.string()));
    }
    paths.insert(path);
  }
  return paths;
}

std::set<std::string> listed_paths(const std::string& listing) {
  std::set<std::string> paths;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    // Folders are listed with a closing slash, which fs::relative does not give. Stripping comes
    // first so that the root's "./" becomes "." and is dropped below.
    if (!line.empty() && line.back() == '/') line.pop_back();
    if (!line.empty() && line != ".") paths.insert(line);
  }
  return paths;
}

}  // namespace

void save_iso_of_image(const std::string& image_path, const std::string& iso_path) {
  write_file(iso_path, iso_of_image(image_path));
}

void check_with_peer_readers(const std::string& source, const std::string& iso_path,
                             const std::string& work) {
  ASSERT_TRUE(peers_installed());
  // Names beyond ASCII need a UTF-8 locale to be printed and extracted unchanged.
  setenv("LC_ALL", "C.UTF-8", 1);

  const Program info = run_checked({"isoinfo", "-d", "-i", iso_path});
  EXPECT_NE(info.output.find("Joliet with UCS level 3 found"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("Rock Ridge signatures version 1 found"), std::string::npos);
  run_checked({"isoinfo", "-l", "-R", "-i", iso_path});
  run_checked({"isoinfo", "-l", "-J", "-i", iso_path});
  // Makes xorriso exit with 32 on a SORRY event, so that run_checked sees it.
  const Program found = run_checked({"xorriso", "-abort_on", "SORRY", "-return_with", "SORRY", "32",
                                     "-indev", iso_path, "-find", "/"});
  EXPECT_EQ(found.output.find("SORRY"), std::string::npos) << found.output.substr(0, 4000);
  run_checked({"bsdtar", "-tvf", iso_path});

  const std::string by_xorriso = work + "/xorriso";
  const std::string by_bsdtar = work + "/bsdtar";
  fs::create_directories(by_xorriso);
  fs::create_directories(by_bsdtar);
  run_checked({"xorriso", "-abort_on", "SORRY", "-osirrox", "on", "-indev", iso_path, "-extract",
               "/", by_xorriso});
  // xorriso keeps an empty rr_moved where the moved directories were.
  std::error_code ignored;
  // Without the error code a missing rr_moved would throw. fs::remove deletes only an empty
  // folder, so one that still holds files stays and fails the diff.
  fs::remove(by_xorriso + "/rr_moved", ignored);
  run_checked({"diff", "-r", source, by_xorriso});
  run_checked({"bsdtar", "-xf", iso_path, "-C", by_bsdtar});
  run_checked({"diff", "-r", source, by_bsdtar});

  // With Rock Ridge switched off, bsdtar falls back to the Joliet names.
  const Program joliet = run_checked({"bsdtar", "-tf", iso_path, "--options", "!rockridge"});
  EXPECT_EQ(listed_paths(joliet.output), joliet_paths_of(source));
}

}  // namespace grelm::test
