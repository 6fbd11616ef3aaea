// What differs between editions of the product: names, version, caption,
// web addresses and the support contact.
#pragma once

#include <cstdint>
#include <string>

class CDRConfig {
public:
  CDRConfig();
  virtual ~CDRConfig() = default;

  virtual std::wstring HomePageUrl() const;
  virtual std::wstring HelpPageUrl() const;
  virtual std::wstring UpdateCheckUrl() const;
  virtual std::wstring SocialPage1Url() const;
  virtual std::wstring SocialPage2Url() const;
  virtual std::wstring NewsFeedUrl() const;
  virtual std::wstring SupportPageUrl() const;
  virtual std::wstring ReviewsPageUrl() const;
  virtual std::wstring SupportEmail() const;
  virtual std::wstring SupportContactName() const;
  virtual std::wstring VersionText() const;
  virtual std::wstring ProductName() const;
  virtual std::wstring CompanyName() const;
  virtual std::wstring WindowCaption() const;

  // Major version in the low 16 bits, minor in the high 16 bits.
  uint32_t ProductVersion() const { return version_; }

private:
  uint32_t version_;
};

class CardDRConfig : public CDRConfig {
public:
  std::wstring HomePageUrl() const override;
  std::wstring HelpPageUrl() const override;
  std::wstring UpdateCheckUrl() const override;
  std::wstring SupportPageUrl() const override;
  std::wstring ReviewsPageUrl() const override;
  std::wstring ProductName() const override;
};

// The memory-card edition, created on first use.
const CDRConfig& GetConfig();
