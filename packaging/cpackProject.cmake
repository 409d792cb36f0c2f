# Read by CPack before it installs into its staging folder: tells the install scripts that CPack runs them.
set(ENV{ZEL_CPACK} 1)
