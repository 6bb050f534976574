// How the user-interface thread waits for a call of the photo service made for
// the user: it goes on handling its events, so that every window keeps
// painting and answering, while the other windows take no input; a progress
// window shows once the call takes more than a moment, and its Cancel ends
// the call at once. Installed at start-up.
#pragma once

#include "flickr/service_call.h"

class ServiceCallWindowWx final : public IServiceCallWindow {
public:
    void Wait(ServiceCallThread& call, QV::IStatus* status) override;
};

// Installs the program's waiting for the rest of the run.
void InstallWxServiceCallWindow();
