#!/usr/bin/env python3
"""What scripts/bench-scale.sh reads from the simulator's answers and the agent's status.

  bench-inventory.py inventory WAIT_XML CABLED   the cabled hosts (the first CABLED by name) and their VMs' vNICs,
                                                 the distributed port group of the VMs, the VMs of a burst
  bench-inventory.py picture STATUS VLANS        "whole N" once every interface shows its host and uplink and
                                                 every interface with VM entries on a VLAN its VLAN input (N vNICs
                                                 behind them)
  bench-inventory.py vm STATUS VLANS MAC         the vNIC's entry: "powered true|false", or "absent"
  bench-inventory.py hints WAIT_XML              the hosts' network systems, one a line
"""
import json
import sys
import xml.etree.ElementTree as ET

VIM = "{urn:vim25}"
XSI_TYPE = "{http://www.w3.org/2001/XMLSchema-instance}type"


def objects(path):
    """(type, key, {property: element}) of each object in a WaitForUpdatesEx answer."""
    for _, e in ET.iterparse(path):
        if e.tag != VIM + "objectSet":
            continue
        obj = e.find(VIM + "obj")
        props = {c.findtext(VIM + "name"): c.find(VIM + "val") for c in e.findall(VIM + "changeSet")}
        yield obj.get("type"), obj.text, props
        e.clear()


def inventory(path, cabled):
    hosts, networks, vms, pgs = {}, {}, [], {}
    for kind, key, props in objects(path):
        if kind == "HostSystem":
            hosts[key] = props["name"].text
            networks[key] = props["configManager.networkSystem"].text
        elif kind == "VirtualMachine":
            nics = [d for d in props["config.hardware.device"] if d.find(VIM + "macAddress") is not None]
            vms.append((key, props["runtime.host"].text, nics))
        elif kind == "DistributedVirtualPortgroup":
            pgs[props["name"].text] = key
        elif kind == "DistributedVirtualSwitch":
            print("dvs_uuid", props["uuid"].text)
    cabled_hosts = sorted(hosts, key=lambda h: hosts[h])[:cabled]
    print("hosts", len(hosts))
    print("vms", len(vms))
    print("vm_pg", pgs["DC0_DVPG0"])
    for index, host in enumerate(cabled_hosts):
        print("cabled", index, networks[host])
    held = [vm for vm in vms if vm[1] in cabled_hosts and vm[2]]
    print("cabled_vnics", sum(len(nics) for _, _, nics in held))
    for key, host, nics in held:
        for nic in nics:
            print("cabled_vnic", cabled_hosts.index(host), key, nic.get(XSI_TYPE).split(":")[-1], nic.findtext(VIM + "key"),
                  nic.findtext(VIM + "macAddress"))
    # The burst: VMs that the first cabled host does not hold, then one it holds (not the single change's).
    print("burst_vms", " ".join(key for key, host, _ in vms if host != cabled_hosts[0]))
    last = [vm for vm in held if vm[1] == cabled_hosts[0]][1]
    print("burst_last", last[0], last[2][0].findtext(VIM + "macAddress"))


def hints(path):
    for kind, _, props in objects(path):
        if kind == "HostSystem":
            print(props["configManager.networkSystem"].text)


def load(status_path, vlans_path):
    """The interfaces' status; each interface's allowed VLANs as a set."""
    with open(status_path) as f:
        status = json.load(f)
    with open(vlans_path) as f:
        vlans = json.load(f)
    allowed = {}
    for slice_ in vlans.values():
        for intf, text in slice_.get("vlans", {}).items():
            ids = allowed.setdefault(intf, set())
            for part in filter(None, text.split(",")):
                low, _, high = part.partition("-")
                ids.update(range(int(low), int(high or low) + 1))
    return status, allowed


def entries(intf):
    """{MAC: VM entry} of one interface."""
    return {mac: e for segment in intf.get("portGroupSegment", {}).values() for mac, e in segment.get("vmEntry", {}).items()}


def picture(status_path, vlans_path):
    status, allowed = load(status_path, vlans_path)
    intfs = status.get("intfStatus", {})
    pgs = status.get("portGroup", {})
    macs = set()
    whole = bool(intfs)
    for name, intf in intfs.items():
        held = entries(intf)
        macs.update(held)
        tagged = any(s.get("vmEntry") and pgs.get(key, {}).get("accessVlanId")
                     for key, s in intf.get("portGroupSegment", {}).items())
        whole = whole and bool(intf.get("hostRef")) and bool(intf.get("uplinkName"))
        whole = whole and (not tagged or bool(allowed.get(name)))
    print(("whole" if whole else "partial"), len(macs))


def vm(status_path, vlans_path, mac):
    status, _ = load(status_path, vlans_path)
    held = [entries(intf)[mac] for intf in status.get("intfStatus", {}).values() if mac in entries(intf)]
    for entry in held:
        print("powered", "true" if entry.get("poweredOn") else "false")
    if not held:
        print("absent")


if __name__ == "__main__":
    mode = sys.argv[1] if len(sys.argv) > 1 else ""
    if mode == "inventory" and len(sys.argv) == 4:
        inventory(sys.argv[2], int(sys.argv[3]))
    elif mode == "hints" and len(sys.argv) == 3:
        hints(sys.argv[2])
    elif mode == "picture" and len(sys.argv) == 4:
        picture(sys.argv[2], sys.argv[3])
    elif mode == "vm" and len(sys.argv) == 5:
        vm(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        sys.exit(__doc__)
