#pragma once
// Mounts that only the test sees: the test process enters a mount namespace of its own
// (threads started afterwards share it; those started before stay outside), in which
// every mount is private, so that nothing mounted there shows on the machine. Needs
// root. The namespace goes with the test process.
bool EnterPrivateMounts();
