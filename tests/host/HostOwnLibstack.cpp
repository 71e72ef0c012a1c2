// A host's own library that happens to be called libstack.so: it exports
// nothing the component's SIP stack has.
extern "C" __attribute__((visibility("default"))) int host_stack_depth() { return 0; }
