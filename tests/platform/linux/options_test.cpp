#include "platform/linux/options.h"

#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "testing/service/certificate.h"
#include "testing/temporary_folder.h"

namespace quorrin {
namespace {

namespace fs = std::filesystem;
using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

class HostOptions : public testing::Test {
 protected:
  HostOptions() { std::ofstream(text) << "not a certificate\n"; }

  /// What the call said on standard error.
  static std::string refusalOf(const QuorrinHostOptions& options) {
    testing::internal::CaptureStderr();
    const bool isTaken = setHostOptions(options);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(isTaken) << said;
    EXPECT_EQ(std::ranges::count(said, '\n'), 1) << said;
    return said;
  }

  TemporaryFolder folder;
  const fs::path text = folder.path() / "text.pem";
  standin::Certificate certificate{standin::Issuer::itself};
};

TEST_F(HostOptions, EachUnsoundOptionIsRefusedWithALineThatNamesItAndTheAppMayCallAgain) {
  const std::pair<QuorrinHostOptions, std::string> cases[] = {
      {{.proxy = "not a url"}, "proxy has a blank or a control character"},
      {{.proxy = "http://ada:secret@[::1:3128"}, "proxy is not a URL"},
      {{.proxy = "http://ada:secret@proxy.test:0"}, "proxy has a port outside 1 to 65535"},
      {{.proxy = "http://proxy.test:3128\r\nX-Evil: 1"}, "proxy has a blank or a control character"},
      {{.proxy = "http://ada:secret%0Ax@127.0.0.1:3128"},
       "proxy has a control character in its user name or password"},
      {{.proxy = "socks5://ada%0D%0Asecret:pw@127.0.0.1:1080"},
       "proxy has a control character in its user name or password"},
      {{.proxy = "http://ada:secret@" + std::string(64, 'a') + ".test:3128"},
       "proxy names a host that cannot be a host name"},
      {{.proxy = "http://ada:secret@" + std::string(1 << 20, 'a') + ":3128"},
       "proxy names a host that cannot be a host name"},
      {{.trustedCertificate = folder.path() / "none.pem"}, "none.pem\" is missing"},
      {{.trustedCertificate = text / "below.pem"}, "below.pem\" is missing"},
      {{.trustedCertificate = folder.path()}, "is not a file"},
      {{.trustedCertificate = text}, "text.pem\" is not a PEM certificate"},
      {{.stateDirectory = text / "state"},
       "stateDirectory \"" + (text / "state").string() + "\" cannot be made"},
  };
  for (const auto& [options, reason] : cases) {
    EXPECT_THAT(refusalOf(options), AllOf(HasSubstr(reason), Not(HasSubstr("secret"))));
  }

  // Root reads any file, and only root can give a folder to another user.
  if (geteuid() != 0) {
    fs::permissions(text, fs::perms::none);
    EXPECT_THAT(refusalOf({.trustedCertificate = text}), HasSubstr("text.pem\" cannot be read"));
  }
  const fs::path state = folder.path() / "state";
  fs::create_directory(state);
  if (geteuid() == 0) {
    ASSERT_EQ(chown(state.c_str(), 65534, 65534), 0);
    EXPECT_THAT(refusalOf({.stateDirectory = state}), HasSubstr("belongs to another user"));
    ASSERT_EQ(chown(state.c_str(), 0, 0), 0);
  }

  // A relative path is taken from where the app is when it calls.
  const fs::path before = fs::current_path();
  fs::current_path(folder.path());
  EXPECT_THAT(refusalOf({.trustedCertificate = "text.pem"}),
              HasSubstr((folder.path() / "text.pem").string()));
  fs::current_path(before);

  fs::permissions(state, fs::perms::all);
  ASSERT_TRUE(setHostOptions({.stateDirectory = state,
                              .proxy = "socks5h://ada:secret@proxy.test:1080",
                              .trustedCertificate = certificate.path()}));
  EXPECT_EQ(fs::status(state).permissions(), fs::perms::owner_all);
  EXPECT_EQ(hostOptions().proxy, "socks5h://ada:secret@proxy.test:1080");
  EXPECT_THAT(refusalOf({}), HasSubstr("options are fixed"));
}

}  // namespace
}  // namespace quorrin
