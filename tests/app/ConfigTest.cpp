/*
 * Checks that the configuration from GetConfig reports the build's version, product name and
 * caption, and that each web address it holds starts with https and lies under a .example domain.
 * It also checks that a default-constructed CDRConfig gives the same name.
 */
#include "app/DRConfig.h"

#include <gtest/gtest.h>

namespace {

TEST(ConfigTest, VersionAndCaptionComeFromTheBuild) {
  const CDRConfig& config = GetConfig();
  // The expected value has 1 in the low 16 bits and 1 in the high 16 bits, which is 65537; the
  // next line expects the text form 1.1.
  EXPECT_EQ(config.ProductVersion(), 1u | (1u << 16));
  EXPECT_EQ(config.VersionText(), L"1.1");
  EXPECT_EQ(config.ProductName(), L"Quillmark Memory Card Recovery");
  EXPECT_EQ(config.WindowCaption(), L"Quillmark Memory Card Recovery | 1.1");
}

TEST(ConfigTest, EveryAddressIsUnderTheReservedDomain) {
  const CDRConfig& config = GetConfig();
  for (const std::wstring& url :
       {config.HomePageUrl(), config.HelpPageUrl(), config.UpdateCheckUrl(), config.SocialPage1Url(),
        config.SocialPage2Url(), config.NewsFeedUrl(), config.SupportPageUrl(), config.ReviewsPageUrl()}) {
    SCOPED_TRACE(std::string(url.begin(), url.end()));
    EXPECT_EQ(url.rfind(L"https://", 0), 0u);
    EXPECT_NE(url.find(L".example/"), std::wstring::npos);
  }
  EXPECT_EQ(config.SupportEmail(), L"support@quillmark.example");
}

// The base edition takes its product name from the string table.
TEST(ConfigTest, TheBaseEditionNamesTheProductFromTheStringTable) {
  CDRConfig base;
  EXPECT_EQ(base.ProductName(), L"Quillmark Memory Card Recovery");
  EXPECT_EQ(base.WindowCaption(), L"Quillmark Memory Card Recovery | 1.1");
}

}  // namespace
