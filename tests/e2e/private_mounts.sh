# Sourced first by the end-to-end scripts that mount file systems of their own:
# enter_private_mounts [root] ARGS... runs the calling script again with ARGS in a private mount
# namespace, so that its mounts are seen by nothing else and go with it; with "root", only as
# root. Where no such namespace can be made, the script says why it did not run and exits 77.
enter_private_mounts() {
  local need_root=0 why=""
  [ "${1:-}" != root ] || { need_root=1; shift; }
  [ -z "${GRELM_PRIVATE_MOUNTS:-}" ] || return 0
  if [ "$need_root" -eq 1 ] && [ "$(id -u)" -ne 0 ]; then
    echo "NOT RUN: needs root and a private mount namespace (not root)"
    exit 77
  fi
  if ! why=$(unshare -m true 2>&1); then
    echo "NOT RUN: no private mount namespace can be made here (unshare -m: $why)"
    exit 77
  fi
  GRELM_PRIVATE_MOUNTS=1 exec unshare -m --propagation private "$0" "$@"
}
