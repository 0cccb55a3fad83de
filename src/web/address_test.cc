/*
 * Pins down how the address of a downloadable file is put together, with fixed inputs and the
 * exact text expected. A drive's address is first checked and given a closing slash, then the
 * area's folder is added in the disk's spelling, then the file's name. The refusals matter as much
 * as the results: an unusable address gives nullopt, and an area without a served drive gives an
 * empty string.
 */
#include "web/address.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host/console.h"

namespace web {
namespace {

TEST(FolderAddress, TakesHttpAndHttpsAddressesAsFolders) {
  struct Case {
    const char* text;
    std::optional<std::string> address;
  };
  // The scheme is matched whatever its letter case and kept as typed. An escape already there,
  // such as %7E, is not encoded a second time, and byte 0x9A becomes %9A without conversion to
  // UTF-8.
  const Case cases[] = {
      {"https://files.example.org/c/", "https://files.example.org/c/"},
      {"http://files.example.org/c", "http://files.example.org/c/"},
      {"HTTPS://Files.Example.org", "HTTPS://Files.Example.org/"},
      {"http://[::1]:8080/a,b;c=d/%7Esysop/", "http://[::1]:8080/a,b;c=d/%7Esysop/"},
      {"https://example.org/M\x9aLLER/{x}|\"<>^`", "https://example.org/M%9ALLER/%7Bx%7D%7C%22%3C%3E%5E%60/"},
      {"ftp://files.example.org/c/", std::nullopt},
      {"files.example.org/c/", std::nullopt},
      {"javascript:alert(1)//", std::nullopt},
      {"https://", std::nullopt},
      {"https:///c/", std::nullopt},
      {"https://example.org/c/?dl=", std::nullopt},
      {"https://example.org/c/#top", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(folderaddress(c.text), c.address) << c.text;
}

TEST(FolderAddress, PercentEncodesAllButTheUnreservedCharacters) {
  EXPECT_EQ(percentencoded("PKZ204G.EXE"), "PKZ204G.EXE");
  EXPECT_EQ(percentencoded("a-b_c.d~e"), "a-b_c.d~e");
  EXPECT_EQ(percentencoded("M\xC3\x9CSLI KORN.ZIP"), "M%C3%9CSLI%20KORN.ZIP");
  // Here a percent sign does become %25, and a slash %2F, so a path has to be split before its
  // parts are encoded.
  EXPECT_EQ(percentencoded("50%+a&b/c?d#e'f\x7F"), "50%25%2Ba%26b%2Fc%3Fd%23e%27f%7F");
}

TEST(FolderAddress, AnAreasFilesAreBelowItsDrivesAddressSpeltAsFound) {
  siteaddresses addresses{"", {{'C', "https://example.org/c/"}}};
  // The folder as the files were found: letter case matched on the disk.
  EXPECT_EQ(areafolderaddress(addresses, "C:\\BBS\\GAMES\\", "/srv/bbs/c/bbs/Games/"),
            "https://example.org/c/bbs/Games/");
  // A lower-case drive letter finds the key 'C', and the "." component is dropped.
  EXPECT_EQ(areafolderaddress(addresses, "c:\\BBS\\UTIL", "cdrive/BBS/./UTIL"), "https://example.org/c/BBS/UTIL/");
  EXPECT_EQ(areafolderaddress(addresses, "C:\\", "/srv/bbs/c/"), "https://example.org/c/");
  EXPECT_EQ(areafolderaddress(addresses, "C:\\NEU UND #1\\", "/srv/c/NEU UND #1/"),
            "https://example.org/c/NEU%20UND%20%231/");
  EXPECT_EQ(areafolderaddress(addresses, "D:\\BBS\\", "/srv/bbs/d/BBS/"), "") << "drive not served";
  EXPECT_EQ(areafolderaddress(addresses, "BBS\\FILES\\", "BBS/FILES/"), "") << "no drive";
  // The DOS path has three parts, A, B and C, but the host folder has two, so there is no spelling
  // for A and no address is given.
  EXPECT_EQ(areafolderaddress(addresses, "C:\\A\\B\\C\\", "B/C/"), "") << "fewer parts than the DOS path";
  EXPECT_EQ(fileaddress("https://example.org/c/up/", "DOOM #2.ZIP"), "https://example.org/c/up/DOOM%20%232.ZIP");
  // A name as the disk spells it: on Windows the program's code page 437
  // name is UTF-8 there.
  EXPECT_EQ(fileaddress("https://example.org/", "M\x9ASLI.ZIP"),
            host::kNamesAreBytes ? "https://example.org/M%9ASLI.ZIP" : "https://example.org/M%C3%9CSLI.ZIP");
}

}  // namespace
}  // namespace web
