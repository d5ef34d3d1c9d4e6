// Services of the played NT as registry keys: created with their properties, deleted so that
// their settings stay.
#include "platform/nt_services.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/registry.h"
#include "tests/platform/sysroot_fixture.h"

namespace grelm::platform {
namespace {

using std::string_literals::operator""s;
using NtServicesTest = testing::SysrootFixture;

constexpr char kServiceKey[] = "System\\CurrentControlSet\\Services\\GRELMNT";

// Sets no type, start or error control. The first test expects each of them to be stored as 1.
ServiceConfig driver_service() {
  ServiceConfig config;
  config.name = "GRELMNT";
  config.display_name = "GRELMNT";
  config.image_path = "System32\\DRIVERS\\GRELMNT.SYS";
  config.load_order_group = "SCSI CDROM Class";
  return config;
}

TEST_F(NtServicesTest, CreatedServiceHoldsItsProperties) {
  EXPECT_FALSE(service_exists("GRELMNT"));
  ASSERT_TRUE(create_service(driver_service()));
  EXPECT_TRUE(service_exists("GRELMNT"));
  // Service names are found whatever their case, as registry keys are.
  EXPECT_TRUE(service_exists("grelmnt"));
  const std::optional<RegistryKey> key = RegistryKey::open(Hive::LocalMachine, kServiceKey);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->query_dword("Type"), 1u);
  EXPECT_EQ(key->query_dword("Start"), 1u);
  EXPECT_EQ(key->query_dword("ErrorControl"), 1u);
  // Compares the registry type along with the bytes: the image path must be an expandable string
  // and end in a zero byte.
  EXPECT_EQ(key->query_value("ImagePath"),
            (RegistryValue{kRegExpandString, "System32\\DRIVERS\\GRELMNT.SYS\0"s}));
  EXPECT_EQ(key->query_string("Group"), "SCSI CDROM Class\0"s);
  EXPECT_EQ(key->query_string("DisplayName"), "GRELMNT\0"s);
}

TEST_F(NtServicesTest, ServiceIsNotCreatedTwice) {
  ASSERT_TRUE(create_service(driver_service()));
  EXPECT_FALSE(create_service(driver_service()));
}

TEST_F(NtServicesTest, DeletingKeepsTheParameters) {
  ASSERT_TRUE(create_service(driver_service()));
  ASSERT_TRUE(RegistryKey::create(Hive::LocalMachine, std::string(kServiceKey) + "\\Parameters")
                  ->set_string("AssignedDL", "EF"));
  // Enum and Parameters are both subkeys made by hand, yet only Parameters may outlive the
  // service.
  ASSERT_TRUE(RegistryKey::create(Hive::LocalMachine, std::string(kServiceKey) + "\\Enum"));

  ASSERT_TRUE(delete_service("GRELMNT"));
  EXPECT_FALSE(service_exists("GRELMNT"));
  // The service's key must still exist here, as Parameters lies under it, but its own values are
  // gone. The existence of the key therefore doesn't tell whether the service exists.
  EXPECT_FALSE(RegistryKey::open(Hive::LocalMachine, kServiceKey)->query_dword("Type"));
  EXPECT_FALSE(RegistryKey::open(Hive::LocalMachine, std::string(kServiceKey) + "\\Enum"));
  EXPECT_EQ(RegistryKey::open(Hive::LocalMachine, std::string(kServiceKey) + "\\Parameters")
                ->query_string("AssignedDL"),
            "EF");
  EXPECT_FALSE(delete_service("GRELMNT")) << "only the settings are left";
  // The key that was left with its settings must not stand in the way of installing the service
  // again.
  EXPECT_TRUE(create_service(driver_service()));
}

TEST_F(NtServicesTest, DeletingAServiceWithoutSettingsRemovesItsKey) {
  ASSERT_TRUE(create_service(driver_service()));
  ASSERT_TRUE(delete_service("GRELMNT"));
  // With no Parameters to keep, the whole key goes, but not the Services key above it.
  EXPECT_FALSE(RegistryKey::open(Hive::LocalMachine, kServiceKey));
  EXPECT_TRUE(RegistryKey::open(Hive::LocalMachine, "System\\CurrentControlSet\\Services"));
}

TEST_F(NtServicesTest, InvalidNamesAreRefused) {
  ServiceConfig config = driver_service();
  // A backslash separates registry keys, so this name would reach a key B under a service A.
  config.name = "A\\B";
  EXPECT_FALSE(create_service(config));
  EXPECT_FALSE(service_exists("A\\B"));
  EXPECT_FALSE(delete_service(""));
}

}  // namespace
}  // namespace grelm::platform
