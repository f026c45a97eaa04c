// A DLL for the DLL search test: found or not, by its bare name.
extern "C" __declspec(dllexport) int quastor_dll_probe() { return 7; }
