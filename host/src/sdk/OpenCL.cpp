// MOpenCLInfo and MOpenCLBuffer on the system's OpenCL ICD loader.
#include <maya/MOpenCLBuffer.h>
#include <maya/MOpenCLInfo.h>
#include <vorlanhost/GpuEvaluation.h>

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "gpu/OpenCLEnvironment.h"
#include "session/Host.h"

namespace vorlanhost {

// One process-wide environment picks a device and creates its context and queue on first demand,
// and the MOpenCLInfo calls hand these out or return null when setup failed. Kernels are built
// from source once and cached with a count of how often each was handed out, until matching
// releases bring it to zero. MOpenCLBuffer wraps a memory object that grows on demand, and keeps
// the event of its latest upload or copy so that the next operation can wait for it. Errors are
// reported as host messages.
OpenCLEnvironment& OpenCLEnvironment::get() {
    // Never destroyed: OpenCL objects are left to the process's end rather than released while
    // the ICD's own state may already be gone.
    static OpenCLEnvironment* env = new OpenCLEnvironment();
    return *env;
}

bool OpenCLEnvironment::ready() {
    if (tried) return context != nullptr;
    // Set before the attempt, so a failure is final for the process and its message appears once,
    // not at every call.
    tried = true;
    cl_uint platformCount = 0;
    if (clGetPlatformIDs(0, nullptr, &platformCount) != CL_SUCCESS || platformCount == 0) {
        Host::get().message(MessageKind::Error, "OpenCL: no platform is available.");
        return false;
    }
    std::vector<cl_platform_id> platforms(platformCount);
    clGetPlatformIDs(platformCount, platforms.data(), nullptr);
    // GPUs on all platforms are tried before any other device type is accepted. The first device
    // found wins.
    for (cl_device_type type :
         {static_cast<cl_device_type>(CL_DEVICE_TYPE_GPU), static_cast<cl_device_type>(CL_DEVICE_TYPE_ALL)}) {
        for (cl_platform_id p : platforms)
            if (clGetDeviceIDs(p, type, 1, &device, nullptr) == CL_SUCCESS && device) break;
        // The inner break leaves only the platform loop, so this one is needed to keep the second
        // pass from replacing a GPU already found.
        if (device) break;
    }
    if (!device) {
        Host::get().message(MessageKind::Error, "OpenCL: no device is available.");
        return false;
    }
    cl_int err = CL_SUCCESS;
    context = clCreateContext(nullptr, 1, &device, nullptr, nullptr, &err);
    if (err == CL_SUCCESS) queue = clCreateCommandQueue(context, device, 0, &err);
    if (err != CL_SUCCESS) {
        MOpenCLInfo::checkCLErrorStatus(err);
        // A context without a queue is of no use. Resetting it to null also matters because later
        // calls judge success by the context alone.
        if (context) clReleaseContext(context);
        context = nullptr;
        return false;
    }
    return true;
}

const char* clStatusName(cl_int err) {
    switch (err) {
// Turns each code into a case that returns its own spelling, so the name and the value cannot
// drift apart.
#define VORLANHOST_CL_NAME(code) \
    case code:                   \
        return #code;
        VORLANHOST_CL_NAME(CL_SUCCESS)
        VORLANHOST_CL_NAME(CL_DEVICE_NOT_FOUND)
        VORLANHOST_CL_NAME(CL_DEVICE_NOT_AVAILABLE)
        VORLANHOST_CL_NAME(CL_COMPILER_NOT_AVAILABLE)
        VORLANHOST_CL_NAME(CL_MEM_OBJECT_ALLOCATION_FAILURE)
        VORLANHOST_CL_NAME(CL_OUT_OF_RESOURCES)
        VORLANHOST_CL_NAME(CL_OUT_OF_HOST_MEMORY)
        VORLANHOST_CL_NAME(CL_BUILD_PROGRAM_FAILURE)
        VORLANHOST_CL_NAME(CL_MISALIGNED_SUB_BUFFER_OFFSET)
        VORLANHOST_CL_NAME(CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST)
        VORLANHOST_CL_NAME(CL_INVALID_VALUE)
        VORLANHOST_CL_NAME(CL_INVALID_DEVICE)
        VORLANHOST_CL_NAME(CL_INVALID_CONTEXT)
        VORLANHOST_CL_NAME(CL_INVALID_COMMAND_QUEUE)
        VORLANHOST_CL_NAME(CL_INVALID_HOST_PTR)
        VORLANHOST_CL_NAME(CL_INVALID_MEM_OBJECT)
        VORLANHOST_CL_NAME(CL_INVALID_BUFFER_SIZE)
        VORLANHOST_CL_NAME(CL_INVALID_PROGRAM)
        VORLANHOST_CL_NAME(CL_INVALID_PROGRAM_EXECUTABLE)
        VORLANHOST_CL_NAME(CL_INVALID_KERNEL_NAME)
        VORLANHOST_CL_NAME(CL_INVALID_KERNEL)
        VORLANHOST_CL_NAME(CL_INVALID_ARG_INDEX)
        VORLANHOST_CL_NAME(CL_INVALID_ARG_VALUE)
        VORLANHOST_CL_NAME(CL_INVALID_ARG_SIZE)
        VORLANHOST_CL_NAME(CL_INVALID_KERNEL_ARGS)
        VORLANHOST_CL_NAME(CL_INVALID_WORK_DIMENSION)
        VORLANHOST_CL_NAME(CL_INVALID_WORK_GROUP_SIZE)
        VORLANHOST_CL_NAME(CL_INVALID_WORK_ITEM_SIZE)
        VORLANHOST_CL_NAME(CL_INVALID_GLOBAL_OFFSET)
        VORLANHOST_CL_NAME(CL_INVALID_EVENT_WAIT_LIST)
        VORLANHOST_CL_NAME(CL_INVALID_EVENT)
        VORLANHOST_CL_NAME(CL_INVALID_OPERATION)
        VORLANHOST_CL_NAME(CL_INVALID_BUILD_OPTIONS)
        VORLANHOST_CL_NAME(CL_INVALID_GLOBAL_WORK_SIZE)
#undef VORLANHOST_CL_NAME
        default:
            return "unknown OpenCL status";
    }
}

namespace {

void error(const std::string& text) {
    Host::get().message(MessageKind::Error, text);
}

}  // namespace

// Affects new builds only: kernels already in the cache are still handed out.
void setOpenCLCompilerHidden(bool on) {
    OpenCLEnvironment::get().compilerHidden = on;
}

// Sums over all cached kernels of the program, since one program name can have several entries
// with different kernels, sources or options.
size_t openCLKernelsHandedOut(const std::string& programName) {
    size_t n = 0;
    for (const CachedKernel& k : OpenCLEnvironment::get().kernels)
        if (k.programName == programName) n += static_cast<size_t>(k.handedOut);
    return n;
}

size_t liveOpenCLBuffers() {
    return OpenCLEnvironment::get().liveBuffers;
}

}  // namespace vorlanhost

using vorlanhost::OpenCLEnvironment;

cl_context MOpenCLInfo::getOpenCLContext() {
    auto& env = OpenCLEnvironment::get();
    return env.ready() ? env.context : nullptr;
}

// The shared queue, owned by the environment. createOpenCLCommandQueue instead makes a new one on
// every call, on the same context and device.
cl_command_queue MOpenCLInfo::getMayaDefaultOpenCLCommandQueue() {
    auto& env = OpenCLEnvironment::get();
    return env.ready() ? env.queue : nullptr;
}

cl_command_queue MOpenCLInfo::createOpenCLCommandQueue() {
    auto& env = OpenCLEnvironment::get();
    if (!env.ready()) return nullptr;
    cl_int err = CL_SUCCESS;
    cl_command_queue q = clCreateCommandQueue(env.context, env.device, 0, &err);
    checkCLErrorStatus(err);
    return err == CL_SUCCESS ? q : nullptr;
}

cl_device_id MOpenCLInfo::getOpenCLDeviceId() {
    auto& env = OpenCLEnvironment::get();
    return env.ready() ? env.device : nullptr;
}

MAutoCLKernel MOpenCLInfo::getOpenCLKernelFromString(const MString& programSource, const MString& programName,
                                                     const MString& kernelName,
                                                     const MStringArray* includePaths) {
    auto& env = OpenCLEnvironment::get();
    const std::string program = programName.asChar(), kernel = kernelName.asChar(),
                      source = programSource.asChar();
    if (!env.ready()) {
        vorlanhost::error("OpenCL: cannot build program '" + program + "': no OpenCL device.");
        return MAutoCLKernel();
    }
    std::string options;
    // Paths are quoted so that spaces survive. Two paths x and y give -I "x" -I "y". The text is
    // also part of the cache key, so the same paths in another order lead to a separate build.
    if (includePaths)
        for (unsigned int i = 0; i < includePaths->length(); ++i)
            options += std::string(options.empty() ? "" : " ") + "-I \"" + (*includePaths)[i].asChar() + "\"";
    // The source text itself is compared, so an edited program under an unchanged name is built
    // anew instead of returning the old kernel.
    for (auto& k : env.kernels)
        if (k.programName == program && k.kernelName == kernel && k.source == source &&
            k.options == options) {
            ++k.handedOut;
            // Adds a reference for the caller beside the one the cache holds; NoRef then lets the
            // wrapper take it over without counting again.
            clRetainKernel(k.kernel);
            return MAutoCLKernel(k.kernel, MAutoCLKernel::NoRef());
        }
    // Tested after the cache lookup, so only a request that would need the compiler fails.
    if (env.compilerHidden) {
        // What clBuildProgram reports on a device that has no compiler.
        vorlanhost::error("OpenCL: program '" + program + "' failed to build (" +
                          vorlanhost::clStatusName(CL_COMPILER_NOT_AVAILABLE) +
                          "): the device has no compiler.");
        return MAutoCLKernel();
    }
    const char* text = source.c_str();
    const size_t length = source.size();
    cl_int err = CL_SUCCESS;
    cl_program prog = clCreateProgramWithSource(env.context, 1, &text, &length, &err);
    if (err != CL_SUCCESS) {
        vorlanhost::error("OpenCL: cannot create program '" + program +
                          "': " + vorlanhost::clStatusName(err));
        return MAutoCLKernel();
    }
    err = clBuildProgram(prog, 1, &env.device, options.c_str(), nullptr, nullptr);
    if (err != CL_SUCCESS) {
        // The log is fetched in two calls, first its size and then its text. The reported size
        // includes the terminating null, which is trimmed afterwards together with trailing
        // newlines.
        size_t logSize = 0;
        clGetProgramBuildInfo(prog, env.device, CL_PROGRAM_BUILD_LOG, 0, nullptr, &logSize);
        std::string log(logSize, '\0');
        if (logSize) clGetProgramBuildInfo(prog, env.device, CL_PROGRAM_BUILD_LOG, logSize, &log[0], nullptr);
        while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
        vorlanhost::error("OpenCL: program '" + program + "' failed to build (" +
                          vorlanhost::clStatusName(err) + "): " + log);
        // The program is not cached yet on this path, so it has to be released here.
        clReleaseProgram(prog);
        return MAutoCLKernel();
    }
    cl_kernel k = clCreateKernel(prog, kernel.c_str(), &err);
    if (err != CL_SUCCESS) {
        vorlanhost::error("OpenCL: program '" + program + "' has no kernel '" + kernel + "' (" +
                          vorlanhost::clStatusName(err) + ").");
        clReleaseProgram(prog);
        return MAutoCLKernel();
    }
    // The cache keeps the reference from clCreateKernel and starts with one hand-out. The retain
    // that follows is the caller's own reference, so caller and cache can let go independently.
    env.kernels.push_back({program, kernel, source, options, prog, k, 1});
    clRetainKernel(k);
    return MAutoCLKernel(k, MAutoCLKernel::NoRef());
}

// The file path doubles as the program name. The file is read on every call, so a changed file is
// noticed and rebuilt even when an older version is cached.
MAutoCLKernel MOpenCLInfo::getOpenCLKernel(const MString& sourceFilePath, const MString& kernelName,
                                           const MStringArray* includePaths) {
    std::ifstream in(sourceFilePath.asChar(), std::ios::binary);
    if (!in) {
        vorlanhost::error(std::string("OpenCL: cannot read kernel source '") + sourceFilePath.asChar() +
                          "'.");
        return MAutoCLKernel();
    }
    std::ostringstream text;
    text << in.rdbuf();
    return getOpenCLKernelFromString(MString(text.str().c_str()), sourceFilePath, kernelName, includePaths);
}

// Each call answers one hand-out. True means the kernel came from this cache, even if others still
// use it; false means it is null or unknown here.
bool MOpenCLInfo::releaseOpenCLKernel(const MAutoCLKernel& kernel) {
    auto& env = OpenCLEnvironment::get();
    for (auto it = env.kernels.begin(); it != env.kernels.end(); ++it)
        if (kernel == it->kernel && !kernel.isNull()) {
            if (--it->handedOut == 0) {
                // Drops only the cache's references. A kernel the caller still holds lives on
                // until that reference is released too.
                clReleaseKernel(it->kernel);
                clReleaseProgram(it->program);
                env.kernels.erase(it);
            }
            return true;
        }
    return false;
}

void MOpenCLInfo::checkCLErrorStatus(cl_int err) {
    if (err == CL_SUCCESS) return;
    vorlanhost::error("OpenCL error " + std::to_string(err) + " (" + vorlanhost::clStatusName(err) + ").");
}

// Formats like printf and appends one string. A null list or format does nothing.
void MOpenCLInfo::appendMessage(MStringArray* messages, const char* format, ...) {
    if (!messages || !format) return;
    va_list args;
    va_start(args, format);
    // The arguments are walked twice, once to measure and once to write, and a va_list cannot be
    // reused after vsnprintf has consumed it.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(n > 0 ? static_cast<size_t>(n) : 0u, '\0');
    // The size passed counts the terminating null, which vsnprintf always writes; it lands on the
    // string's own terminator. For "abc" n is 3 and the limit is 4.
    if (n > 0) std::vsnprintf(&text[0], text.size() + 1, format, args);
    va_end(args);
    messages->append(MString(text.c_str()));
}

// An empty configuration mask means the device has no double support. A failed query, or no device
// at all, also gives false.
bool MOpenCLInfo::supportsDoublePrecision() {
    cl_device_id device = getOpenCLDeviceId();
    if (!device) return false;
    cl_device_fp_config config = 0;
    return clGetDeviceInfo(device, CL_DEVICE_DOUBLE_FP_CONFIG, sizeof config, &config, nullptr) ==
               CL_SUCCESS &&
           config != 0;
}

// --- MOpenCLBuffer ---------------------------------------------------------------------------------

MOpenCLBuffer::MOpenCLBuffer(cl_context gpuContext, cl_mem_flags flags)
    : context_(gpuContext), flags_(flags) {}

// The caller's flags apply to this first allocation, but the host-pointer bits are left out of the
// stored ones: ensureBufferSize later allocates with a null pointer, which OpenCL rejects when
// those bits are set.
MOpenCLBuffer::MOpenCLBuffer(cl_context gpuContext, cl_mem_flags flags, size_t size, void* host_ptr,
                             cl_int* err)
    : context_(gpuContext),
      flags_(flags & ~static_cast<cl_mem_flags>(CL_MEM_COPY_HOST_PTR | CL_MEM_USE_HOST_PTR)) {
    cl_int status = CL_SUCCESS;
    cl_mem mem =
        clCreateBuffer(context_ ? context_ : MOpenCLInfo::getOpenCLContext(), flags, size, host_ptr, &status);
    if (status == CL_SUCCESS) {
        buffer_.attach(mem);
        capacity_ = size;
        ++OpenCLEnvironment::get().liveBuffers;
    }
    if (err) *err = status;
}

// The buffer changes owner without being created or destroyed, so the live count stays the same.
// The source's capacity is zeroed so that it allocates again if reused.
MOpenCLBuffer::MOpenCLBuffer(MOpenCLBuffer&& o) noexcept
    : context_(o.context_), flags_(o.flags_), capacity_(o.capacity_) {
    buffer_.swap(o.buffer_);
    ready_.swap(o.ready_);
    o.capacity_ = 0;
}

MOpenCLBuffer& MOpenCLBuffer::operator=(MOpenCLBuffer&& o) noexcept {
    if (this != &o) {
        // Gives up the current buffer first, which keeps the live count right and leaves only
        // empty members to swap into the source.
        reset();
        context_ = o.context_;
        flags_ = o.flags_;
        capacity_ = o.capacity_;
        buffer_.swap(o.buffer_);
        ready_.swap(o.ready_);
        o.capacity_ = 0;
    }
    return *this;
}

MOpenCLBuffer::~MOpenCLBuffer() {
    reset();
}

void MOpenCLBuffer::reset() {
    // The test must come before the buffer is dropped, and makes a repeated reset harmless to the
    // count.
    if (!buffer_.isNull()) --OpenCLEnvironment::get().liveBuffers;
    buffer_.reset();
    ready_.reset();
    capacity_ = 0;
}

cl_int MOpenCLBuffer::ensureBufferSize(size_t size) {
    // Buffers never shrink here, and asking for size 0 succeeds without creating one.
    if (size <= capacity_) return CL_SUCCESS;
    cl_context ctx = context_ ? context_ : MOpenCLInfo::getOpenCLContext();
    if (!ctx) return CL_INVALID_CONTEXT;
    cl_int err = CL_SUCCESS;
    // The new memory is held separately until everything has worked, so a failed allocation or
    // copy leaves the old buffer and capacity in use.
    MAutoCLMem grown(clCreateBuffer(ctx, flags_, size, nullptr, &err), MAutoCLMem::NoRef());
    if (err != CL_SUCCESS) return err;
    if (!buffer_.isNull()) {
        // Keep what was uploaded: copy it over once the pending upload is done.
        cl_command_queue queue = MOpenCLInfo::getMayaDefaultOpenCLCommandQueue();
        MAutoCLEvent copied;
        // Copies the old capacity in full, waiting for the pending event if there is one. The copy
        // is only queued, and its event becomes the one to wait for.
        err = clEnqueueCopyBuffer(queue, buffer_.get(), grown.get(), 0, 0, capacity_, ready_.isNull() ? 0 : 1,
                                  ready_.getReadOnlyRef(), copied.getReferenceForAssignment());
        if (err != CL_SUCCESS) return err;
        ready_ = copied;
    } else {
        // Only a first allocation raises the count; growing replaces one live buffer with another.
        ++OpenCLEnvironment::get().liveBuffers;
    }
    // The old memory may be let go while the copy is still queued, because OpenCL frees it only
    // after the commands using it have finished.
    buffer_ = grown;
    capacity_ = size;
    return CL_SUCCESS;
}

cl_int MOpenCLBuffer::uploadDataToGPU(cl_command_queue gpuQueue, cl_bool blocking_write, size_t offset,
                                      size_t size, void* host_ptr, cl_uint numEvents,
                                      const cl_event* events) {
    if (!host_ptr && size > 0) return CL_INVALID_HOST_PTR;
    // Room is needed up to the end of the written range. With capacity 64, offset 48 and size 32
    // the buffer grows to 80 and its first 64 bytes are carried over.
    cl_int err = ensureBufferSize(offset + size);
    if (err != CL_SUCCESS || size == 0) return err;
    // The write waits for the caller's events and for the copy of a grown buffer.
    std::vector<cl_event> wait(events, events + (events ? numEvents : 0));
    // Without this the write could overtake the copy of a grown buffer and be overwritten by old
    // contents.
    if (!ready_.isNull()) wait.push_back(ready_.get());
    MAutoCLEvent written;
    err = clEnqueueWriteBuffer(gpuQueue, buffer_.get(), blocking_write, offset, size, host_ptr,
                               static_cast<cl_uint>(wait.size()), wait.empty() ? nullptr : wait.data(),
                               written.getReferenceForAssignment());
    // Replaced only on success, so after a failed write the earlier event remains the one to wait
    // for.
    if (err == CL_SUCCESS) ready_ = written;
    return err;
}
