/*
 * Supplies the fixed data of the product's editions: a base configuration with defaults and a
 * memory-card edition that overrides the web pages and the product name. Callers get one shared
 * object. The version is packed into one word at construction. The caption and the version text
 * are built through the virtual getters, so an edition's overrides reach them as well.
 */
#include "app/DRConfig.h"

#include "app/StringTable.h"
#include "app/Version.h"

// Major goes in the low 16 bits and minor in the high 16 bits; for example, major 3 and minor 2
// give 0x00020003.
CDRConfig::CDRConfig()
    : version_(static_cast<uint32_t>(QM_VERSION_MAJOR) | (static_cast<uint32_t>(QM_VERSION_MINOR) << 16)) {}

std::wstring CDRConfig::HomePageUrl() const { return L"https://quillmark.example/"; }
std::wstring CDRConfig::HelpPageUrl() const { return L"https://quillmark.example/help/"; }
std::wstring CDRConfig::UpdateCheckUrl() const { return L"https://quillmark.example/update/"; }
std::wstring CDRConfig::SocialPage1Url() const { return L"https://social.quillmark.example/"; }
std::wstring CDRConfig::SocialPage2Url() const { return L"https://video.quillmark.example/"; }
std::wstring CDRConfig::NewsFeedUrl() const { return L"https://quillmark.example/news.xml"; }
std::wstring CDRConfig::SupportPageUrl() const { return L"https://quillmark.example/support/"; }
std::wstring CDRConfig::ReviewsPageUrl() const { return L"https://quillmark.example/reviews/"; }
std::wstring CDRConfig::SupportEmail() const { return L"support@quillmark.example"; }
std::wstring CDRConfig::SupportContactName() const { return L"Quillmark Support"; }
// The base edition's name is string-table text 1, so it is empty when the table has no such entry.
std::wstring CDRConfig::ProductName() const { return LoadText(1); }
std::wstring CDRConfig::CompanyName() const { return L"Quillmark"; }

std::wstring CDRConfig::VersionText() const {
  // Unpacks the word back into major.minor, so 0x00020003 gives "3.2".
  return std::to_wstring(version_ & 0xFFFF) + L"." + std::to_wstring(version_ >> 16);
}

// Both calls are virtual, so the memory-card edition's caption carries its own product name and
// not the base one.
std::wstring CDRConfig::WindowCaption() const { return ProductName() + L" | " + VersionText(); }

std::wstring CardDRConfig::HomePageUrl() const { return L"https://quillmark.example/memory-card-recovery/"; }
std::wstring CardDRConfig::HelpPageUrl() const { return L"https://quillmark.example/memory-card-recovery/help/"; }
std::wstring CardDRConfig::UpdateCheckUrl() const { return L"https://quillmark.example/memory-card-recovery/update/"; }
std::wstring CardDRConfig::SupportPageUrl() const { return L"https://quillmark.example/memory-card-recovery/support/"; }
std::wstring CardDRConfig::ReviewsPageUrl() const { return L"https://quillmark.example/memory-card-recovery/reviews/"; }
std::wstring CardDRConfig::ProductName() const { return L"Quillmark Memory Card Recovery"; }

// A function-local static, built once on the first call (thread-safe under C++11) and never
// replaced. Callers see the base interface but get the memory-card overrides; the social pages,
// news feed, support contact and company name still come from the base.
const CDRConfig& GetConfig() {
  static const CardDRConfig config;
  return config;
}
