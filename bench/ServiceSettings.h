// SPDX-License-Identifier: MIT
// The service's settings object, held for one benchmark: the service is taken
// when it is made and released when it goes.
#ifndef BENCH_SERVICESETTINGS_H
#define BENCH_SERVICESETTINGS_H

#include "IBaseMgrService.h"
#include "IBaseMgrSettings.h"

// The suite links the component's objects, so the export is called directly.
extern "C" IBaseMgrService* GetBaseMgrService();

class ServiceSettings {
public:
    ServiceSettings() : service_(GetBaseMgrService()), settings_(service_->GetSettings()) {}
    ~ServiceSettings() { service_->Release(); }
    ServiceSettings(const ServiceSettings&) = delete;
    ServiceSettings& operator=(const ServiceSettings&) = delete;
    IBaseMgrSettings* operator->() const { return settings_; }

private:
    IBaseMgrService* service_;
    IBaseMgrSettings* settings_;
};

#endif
