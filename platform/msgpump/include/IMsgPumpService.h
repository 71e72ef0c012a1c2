// SPDX-License-Identifier: MIT
// The message-pump service: a worker thread that runs queued work in order.
//
// Handed out by the component loader for "ServiceMsgPump" and by the
// message-pump library's factory. The slot order below is the binary contract
// with its users: append only. Not reference counted; Release frees it.
#ifndef MSGPUMP_IMSGPUMPSERVICE_H
#define MSGPUMP_IMSGPUMPSERVICE_H

// One piece of work, run on the pump's thread.
extern "C" {
typedef void (*MsgPumpWork)(void* context);
}

class IMsgPumpService {
public:
    // Queues work to run on the pump's thread after everything queued before
    // it. 0 queued; -1 for null work or no memory.
    virtual int PostWork(MsgPumpWork work, void* context) = 0;
    // Stops the pump if it runs and frees the object. Not from a work item.
    virtual void Release() = 0;
    // Starts the thread. 0 started, 1 already running, -1 no thread.
    virtual int StartPump() = 0;
    // Lets the work item in progress finish and stops the thread, returning
    // once the thread has left the service (not waiting for the thread's end,
    // so it may be called while a library unloads); queued work stays for a
    // later StartPump. 0 stopped, 1 not running, -1 when called from a work
    // item (it cannot wait for itself).
    virtual int StopPump() = 0;

protected:
    // Only Release destroys the object; not virtual, so the four slots above
    // are the whole table.
    ~IMsgPumpService() = default;
};

// The message-pump library's factory, exported as "CreateMsgPumpService": a
// new, stopped service, or null when there is no memory.
extern "C" {
typedef IMsgPumpService* (*CreateMsgPumpServiceFn)();
}

#endif
